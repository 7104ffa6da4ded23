// SPDX-License-Identifier: MIT

#include "binkd_log_generator.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <queue>
#include <set>
#include <vector>

#include "cp866.h"
#include "work_generator.h"

namespace kavmir_test {
namespace {

using kavmir_import::CivilDate;
using kavmir_import::CivilFromDays;
using kavmir_import::CivilFromWallSeconds;
using kavmir_import::CivilTime;
using kavmir_import::DaysFromCivil;
using kavmir_import::FloorDiv;
using kavmir_import::kSecondsPerDay;

// Our own main address; a remote that refuses our call as busy names this address in its refusal.
constexpr std::string_view kOurAddress = "2:5020/1042@fidonet";
// The configuration path that every BEGIN line of a daemon or poll client ends with.
constexpr std::string_view kConfig = "/etc/binkd/binkd.cfg";
// Files received from links with a password land here. Links without one use kInsecure instead,
// and the rename line and its target both carry that directory.
constexpr std::string_view kInbound = "/var/spool/ftn/inbound/";
constexpr std::string_view kInsecure = "/var/spool/ftn/insecure/";
// Root of the file areas; a file sent from an area has the path kFiles + area + "/" + name.
constexpr std::string_view kFiles = "/var/spool/ftn/files/";
// Output is handed to the sink once it reaches this many bytes (1 MiB). WriteBinkdLogFiles also
// uses it as the size of its compressed-output buffer.
constexpr std::size_t kBlock = 1 << 20;
// The generation of the daemon while none runs.
constexpr std::uint32_t kNoDaemon = 0xFFFFFFFF;

// Indexed by month - 1, both for the log's own date stamp and for the remote's clock in the
// banner.
constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr",
                                          "May", "Jun", "Jul", "Aug",
                                          "Sep", "Oct", "Nov", "Dec"};
// Indexed by the value WeekdayOfDays returns; this table puts Sunday at 0, and kBundleDays uses
// the same order.
constexpr std::string_view kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed",
                                           "Thu", "Fri", "Sat"};
// Echomail bundles are named by the day of the week they were made.
constexpr std::string_view kBundleDays[7] = {"su", "mo", "tu", "we",
                                             "th", "fr", "sa"};

// --- Texts of the links ------------------------------------------------------

constexpr std::string_view kAdjectives[] = {
    "Silent", "Blue",     "Old",    "Lost",  "Northern", "Frozen", "Happy",
    "Rusty",  "Midnight", "Little", "Quiet", "Black",    "Golden", "Grey",
    "Windy",  "Hidden",   "Lonely", "Far",   "Electric", "Last"};
constexpr std::string_view kNouns[] = {
    "Harbor", "Station", "BBS",   "Node",   "Point",  "Hub",
    "Relay",  "Tower",   "Modem", "Bridge", "Corner", "Lighthouse",
    "Cave",   "Wharf",   "Owl",   "Garden", "Attic",  "Outpost"};
constexpr std::string_view kFirstNames[] = {
    "John",   "Mark",  "Paul",     "Alex", "Peter",  "Tom",  "Mike",
    "Frank",  "Janis", "Bjorn",    "Erik", "Anna",   "Olga", "Dmitry",
    "Sergey", "Igor",  "Vladimir", "Nick", "Andrew", "Kai"};
constexpr std::string_view kLastNames[] = {
    "Smith",   "Brown",  "Miller",   "Ivanov", "Petrov",    "Sidorov",
    "Nielsen", "Larsen", "Kowalski", "Novak",  "Horvath",   "Schmidt",
    "Meyer",   "Jansen", "Dubois",   "Rossi",  "Kuznetsov", "Popov"};
constexpr std::string_view kPlaces[] = {
    "Moscow, Russia",      "Saint Petersburg, Russia", "Kyiv, Ukraine",
    "Minsk, Belarus",      "Helsinki, Finland",        "Riga, Latvia",
    "Tallinn, Estonia",    "Berlin, Germany",          "Praha, Czechia",
    "Warsaw, Poland",      "Amsterdam, Netherlands",   "Oslo, Norway",
    "Stockholm, Sweden",   "Toronto, Canada",          "Seattle WA, USA",
    "Brisbane, Australia", "Novosibirsk, Russia",      "Tomsk"};
// UTF-8 here; a link whose texts are CP866 gets them converted.
constexpr std::string_view kCyrillicStations[] = {
    "Северный узел",     "Тихая гавань",   "Старый модем",
    "Полночная станция", "Дальний хаб",    "Сибирская точка",
    "Уральский узел",    "Берёзовая роща", "Ночной сторож"};
constexpr std::string_view kCyrillicNames[] = {
    "Иван Петров",   "Сергей Смирнов",   "Алексей Кузнецов",
    "Дмитрий Попов", "Ольга Соколова",   "Андрей Лебедев",
    "Михаил Козлов", "Наталья Новикова", "Юрий Морозов"};
constexpr std::string_view kCyrillicPlaces[] = {
    "Москва",          "Новосибирск", "Екатеринбург", "Томск",
    "Санкт-Петербург", "Киев",        "Минск",        "Владивосток"};
constexpr std::string_view kAccentedPlaces[] = {
    "München, Deutschland", "Göteborg, Sverige", "Kraków, Polska",
    "Zürich, Schweiz",      "Tromsø, Norge",     "Besançon, France"};
// Pick draws entries evenly, so the repeated first entry comes up three times as often as the
// others. Only versions beginning with "binkd/" set Link::binkd.
constexpr std::string_view kVersions[] = {
    "binkd/1.1a-115/Linux binkp/1.1",
    "binkd/1.1a-115/Linux binkp/1.1",
    "binkd/1.1a-115/Linux binkp/1.1",
    "binkd/1.1a-99/FreeBSD binkp/1.1",
    "binkd/1.0.4/Win32 binkp/1.1",
    "binkd/1.1a-112/OS2 binkp/1.1",
    "BinkIT/2.41,JSBinkP/4,sbbs3.19a/Linux binkp/1.1",
    "Argus/3.210 binkp/1.1",
    "Radius/4.010 binkp/1.1",
    "qico/0.59.1 binkp/1.1",
    "Mystic/1.12A47 binkp/1.0",
    "mbcico/1.0.8 binkp/1.0",
    "HotDoged/2.13.5/Win32 binkp/1.1"};
// The duplicate first entry doubles its share under Pick. The chosen string is printed after "NDL
// " in the banner.
constexpr std::string_view kNodelistFlags[] = {
    "115200,TCP,BINKP", "115200,TCP,BINKP", "IBN",
    "CM,IBN",           "CM,IBN,INA",       "33600,CM,IBN,V34"};
constexpr std::string_view kFileAreas[] = {"NODEDIFF", "NODELIST", "FIDONEWS",
                                           "LINUX",    "PASCAL",   "INFOPACK",
                                           "FTSC",     "XOFCFIDO"};
constexpr std::string_view kFileExtensions[] = {".zip", ".rar", ".7z",
                                                ".lzh", ".arj", ".tar.gz"};
// Nets for zone 2 addresses, which take 82 of every 100 draws in NewAddress; kZone1Nets serves the
// next 8.
constexpr std::uint32_t kZone2Nets[] = {5020, 5030, 5010, 5019, 5054, 5080, 450,
                                        4600, 463,  469,  280,  292,  301,  335,
                                        423,  240,  2400, 221,  201,  250};
constexpr std::uint32_t kZone1Nets[] = {103, 116, 120, 135, 218,
                                        229, 261, 266, 320, 396};

// --- Small text helpers
// --------------------------------------------------------

void AppendNumber(std::uint64_t value, std::string* out) {
  // Twenty places hold every digit of the largest std::uint64_t. Digits are collected lowest first
  // and then pushed in reverse. The do-while writes "0" for a zero value.
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out->push_back(digits[--n]);
}

// Writes exactly two digits, so value must be 0..99; for example, 7 gives "07".
void AppendTwo(int value, std::string* out) {
  out->push_back(static_cast<char>('0' + value / 10));
  out->push_back(static_cast<char>('0' + value % 10));
}

// Fixed width, lowercase, most significant nibble first; bits above the width are dropped. For
// example, (103, 4) gives "0067" and (0x12345, 4) gives "2345".
void AppendHex(std::uint64_t value, int width, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
    out->push_back(kHex[(value >> shift) & 0xF]);
  }
}

std::string NumberText(std::uint64_t value) {
  std::string text;
  AppendNumber(value, &text);
  return text;
}

// --- The links
// ----------------------------------------------------------------

enum class Role { kDownlink, kUplink, kLeaf };

// One remote node the generated daemon talks to. MakeLinks builds all of them once, and Session
// reads them without changing them.
struct Link {
  std::string address;            // main, no domain: "2:5020/1234"
  std::string domain;             // "fidonet"
  std::vector<std::string> akas;  // with domains, the main one first
  std::string host;               // what the node calls: a name or an IP
  std::string ip;                 // where it calls from
  std::string station, sysop, location, flags, version;
  std::string outbound;  // its netmail file without the flavour letters:
                         // "/var/spool/ftn/outbound/139c04d2."
  std::string bundle;    // the stem of its bundles: "/.../0000fa12."
  // Whole hours from -11 to +13. Only the remote clock shown in the banner uses it.
  int utc_offset_minutes = 0;
  // True when the version string begins with "binkd/". Such links get the extended option lines
  // and, on a secured session, the "session in CRYPT mode" line.
  bool binkd = false;
  // A password-protected link: its sessions log the MD5 line, and its received files go to
  // kInbound instead of kInsecure.
  bool secure = true;
  // Bytes per second for sending; each received file runs at 0.6 to 1.4 times this speed.
  double bytes_per_second = 100000;
  Role role = Role::kDownlink;
  // Out of 100: the chance that an outgoing call to this link fails to connect at all.
  std::uint32_t fail_percent = 5;
  // Used only for choosing incoming callers through PickCaller; outgoing calls pick a link evenly.
  double weight = 1;  // how often it calls in
};

// --- A session's lines, before they are merged into the log ---------------

// A process writing to the log; its first line has a blank line before it
// unless it inherited the "written" state from its parent.
struct Process {
  // 0 means no process was made, and Finish then releases nothing for it.
  std::uint32_t pid = 0;
  bool written = false;
};

struct Line {
  std::int64_t second = 0;  // the wall clock it is written at
  // Points into the script's own child or manager, or into Impl::managers_. Those processes must
  // outlive the line until Emit has written it.
  Process* process = nullptr;
  // The line's bytes are text[begin, begin + size) of the owning Script.
  std::uint32_t begin = 0, size = 0;  // in the script's text
  std::uint32_t generation = 0;       // a daemon parent's line: its generation
  std::uint8_t level = 2;
  bool bump = false;  // the daemon's generation changes here
  // Seconds with a fraction. Finish sorts by this, and lines given the same moment keep the order
  // in which Say added them.
  double order = 0;   // the exact moment, for sorting
};

// The lines of one session or daemon event, built in full before any of them is written. After
// Finish the heap owns it, and Write deletes it once its last line is emitted; next indexes the
// line that is due.
struct Script {
  std::uint64_t id = 0;
  std::vector<Line> lines;
  std::string text;
  std::size_t next = 0;
  Process child;
  Process manager;                   // a poll client's own process
  std::uint32_t new_generation = 0;  // with Line::bump
};

// With std::greater the priority_queue yields the smallest second first. Ties go to the lower id,
// so between scripts due in the same second the one created earlier is written first.
struct HeapEntry {
  std::int64_t second;
  std::uint64_t id;
  Script* script;
  bool operator>(const HeapEntry& other) const {
    return second != other.second ? second > other.second : id > other.id;
  }
};

// kAny renews itself and picks a direction by chance; kOutgoing is a forced call made after mail
// is tossed; kRestart stops the daemon and starts a new one.
enum class ArrivalKind { kAny, kOutgoing, kRestart };

// Ordered like HeapEntry: earliest time first, and on equal times the arrival pushed first wins.
struct Arrival {
  double time;
  std::uint64_t order;
  ArrivalKind kind;
  bool operator>(const Arrival& other) const {
    return time != other.time ? time > other.time : order > other.order;
  }
};

// A file of a session.
struct Transfer {
  std::string path;  // the local path (sent files)
  std::string name;  // the name on the wire
  std::uint64_t size = 0;
  std::string address;    // sent: the AKA it was queued for
  bool truncate = false;  // a `#` entry: "truncated PATH" at loglevel 4
};

}  // namespace

// Builds sessions as Scripts when arrivals come due, then merges the lines of every running script
// into one log, second by second. Finish puts each finished script into heap_; Write takes from
// heap_ or from arrivals_, whichever is earlier.
class BinkdLogGenerator::Impl {
 public:
  // busy_until_ gets at least 1024 entries even for a smaller pid_max, so NewPid's wrap into
  // 300..363 stays within the vector.
  explicit Impl(const BinkdLogOptions& options)
      : options_(options),
        random_(options.seed),
        busy_until_(std::max<std::uint32_t>(options.pid_max, 1024), 0) {
    MakeLinks();
    // Start 30 seconds into the first day, in the wall clock's seconds.
    now_ = DaysFromCivil(options.first_day) * kSecondsPerDay + 30;
    // The first pid falls in 300..2299; NewPid always moves forward from here.
    next_pid_ = 300 + random_.Below(2000);
  }

  bool Write(const Sink& sink);
  const BinkdLogCounts& counts() const { return counts_; }

 private:
  // The top 53 bits of a 64-bit draw, scaled by 2^-53, give a double in [0, 1) with every value
  // evenly spaced.
  double Uniform() {
    return static_cast<double>(random_.Next() >> 11) * 0x1.0p-53;
  }
  // Inverse of the exponential distribution. Because Uniform stays below 1, log1p(-u) is finite.
  double Exponential(double mean) { return -mean * std::log1p(-Uniform()); }
  // A value from [low, high], most of them near `low` (skew > 1).
  std::uint64_t Skewed(double low, double high, double skew) {
    // Since Uniform() ^ skew leans toward 0 when skew > 1, most results sit near low. For example,
    // low 160, high 64000, skew 2.5 and a draw of 0.5 give 0.5^2.5 ≈ 0.177, 400^0.177 ≈ 2.88, and
    // about 461. The result is below high and truncated to an integer.
    return static_cast<std::uint64_t>(
        low * std::pow(high / low, std::pow(Uniform(), skew)));
  }

  void MakeLinks();
  std::string NewAddress(Link* link);
  std::uint32_t NewPid(std::int64_t until);
  const Link& PickCaller();

  // The scripts.
  Script* NewScript();
  void Say(Script* s, double time, Process* p, int level,
           std::initializer_list<std::string_view> parts,
           std::uint32_t generation = 0);
  void StartDaemon(double time);
  void Restart(double time);
  void Session(double time, bool outgoing, bool poll_client);
  void Banner(Script* s, double time, const Link& link);
  void PlanTransfers(const Link& link, bool outgoing, double when,
                     std::vector<Transfer>* sends,
                     std::vector<Transfer>* receives);
  Transfer NewFile(const Link& link, int kind, double when, bool sending);
  void Finish(Script* s);

  void Emit(Script* s, const Line& line);
  void AppendPrefix(std::int64_t second, char mark, std::uint32_t pid);

  BinkdLogOptions options_;
  Random random_;
  BinkdLogCounts counts_;
  std::vector<Link> links_;
  // For example, weights 1, 2 and 0.5 give 1, 3, 3.5, and a link's share of calls equals its step
  // in these sums.
  std::vector<double> weights_;  // running sums of the links' weights
  // Holds every main address and every AKA made so far, so no two links or AKAs share one.
  std::set<std::string> taken_;  // main addresses given out
  // Set for a link whose session got past the probe stage. At the end, Write counts the true
  // entries into counts_.links.
  std::vector<bool> link_seen_;

  // For each pid, the last second until which it stays held. NewPid hands a pid out only after
  // that second has passed.
  std::vector<std::int64_t> busy_until_;  // by pid
  std::uint32_t next_pid_ = 300;
  std::int64_t now_ = 0;  // seconds of the last arrival

  // A deque, so push_back leaves earlier elements where they are. servmgr_, clientmgr_ and the
  // lines of old generations keep pointing at them after a restart.
  std::deque<Process> managers_;  // the daemon's processes, all generations
  Process* servmgr_ = nullptr;
  Process* clientmgr_ = nullptr;
  std::uint32_t generation_ = 0;          // of the daemon being built
  std::uint32_t written_generation_ = 0;  // of the daemon in the log so far
  // Arrivals before this moment find no daemon and are put off until after it.
  double daemon_down_until_ = 0;

  std::uint64_t next_script_ = 0;
  // One entry per script with lines still to write, keyed by the second of its next line.
  std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<>> heap_;
  std::priority_queue<Arrival, std::vector<Arrival>, std::greater<>> arrivals_;
  std::uint64_t next_arrival_ = 0;

  // The log text not yet handed to the sink.
  std::string out_;
  // Starts at the lowest value, so the first AppendPrefix call always formats a stamp.
  std::int64_t prefix_second_ = std::numeric_limits<std::int64_t>::min();
  char stamp_[15] = {};  // "DD Mon HH:MM:SS" of prefix_second_
  // Tells AppendPrefix whether counts_.first_day has been set yet.
  bool dated_any_ = false;
};

// --- Links -------------------------------------------------------------------

std::string BinkdLogGenerator::Impl::NewAddress(Link* link) {
  // Draws again whenever the address is already taken. Each try uses up random draws, and only a
  // new address gets paths and a host.
  while (true) {
    std::uint32_t zone = 2, net = 0, node = 0, point = 0;
    std::string domain = "fidonet";
    // Out of 100: below 82 is zone 2, 82..89 zone 1, 90..93 zone 3 or 4, 94..97 zone 21 "fsxnet",
    // and 98..99 zone 39 "amiganet".
    const std::uint32_t r = random_.Below(100);
    if (r < 82) {
      net = random_.Pick(kZone2Nets);
    } else if (r < 90) {
      zone = 1;
      net = random_.Pick(kZone1Nets);
    } else if (r < 94) {
      zone = 3 + random_.Below(2);
      // Zone 3 nets run 633..782 and zone 4 nets run 80..979.
      net = zone == 3 ? 633 + random_.Below(150) : 80 + random_.Below(900);
    } else if (r < 98) {
      zone = 21;
      domain = "fsxnet";
      net = 1 + random_.Below(4);
    } else {
      zone = 39;
      domain = "amiganet";
      net = 100 + random_.Below(200);
    }
    // Half the nodes are numbered 1..200 and the rest 1..9000.
    node = 1 + random_.Below(random_.Percent(50) ? 200 : 9000);
    // About one address in eight gets a point from 1 to 30.
    if (random_.Percent(12)) point = 1 + random_.Below(30);
    std::string address =
        NumberText(zone) + ":" + NumberText(net) + "/" + NumberText(node);
    if (point != 0) address += "." + NumberText(point);
    // insert fails on a duplicate, and the loop then starts over with fresh draws.
    if (!taken_.insert(address).second) continue;
    if (link != nullptr) {
      link->domain = domain;
      // binkd's outbound: the zone's own folder, net and node in hex.
      std::string folder = domain == "fidonet" ? "/var/spool/ftn/outbound"
                                               : "/var/spool/ftn/" + domain;
      // Zones other than 2 in the main domain get a hex-suffixed sibling folder. For example,
      // 1:103/5 gives "/var/spool/ftn/outbound.001/00670005.", and point 3 makes it
      // ".../00670005.pnt/00000003.".
      if (domain == "fidonet" && zone != 2) {
        folder += ".";
        AppendHex(zone, 3, &folder);
      }
      folder += "/";
      AppendHex(net, 4, &folder);
      AppendHex(node, 4, &folder);
      if (point != 0) {
        folder += ".pnt/";
        AppendHex(point, 8, &folder);
      }
      link->outbound = folder + ".";
      // The bundle stem sits in the same directory as the netmail file: the folder up to its last
      // '/', then eight random hex digits and a dot. For a point, that directory is the .pnt
      // folder.
      std::string bundle = folder.substr(0, folder.rfind('/') + 1);
      AppendHex(random_.Next() & 0xFFFFFFFF, 8, &bundle);
      link->bundle = bundle + ".";
      // Half the links get a DNS name built from point, node, net and zone. The rest keep an empty
      // host, which MakeLinks fills in.
      link->host =
          random_.Percent(50)
              ? (point != 0 ? "p" + NumberText(point) + "." : std::string()) +
                    "f" + NumberText(node) + ".n" + NumberText(net) + ".z" +
                    NumberText(zone) + ".binkp.net"
              : std::string();
    }
    return address;
  }
}

void BinkdLogGenerator::Impl::MakeLinks() {
  // At least one link, even when options_.links is 0 or negative.
  links_.resize(static_cast<std::size_t>(std::max(1, options_.links)));
  link_seen_.assign(links_.size(), false);
  double sum = 0;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    Link& link = links_[i];
    link.address = NewAddress(&link);
    link.akas.push_back(link.address + "@" + link.domain);
    // About 55 of 100 links have no extra AKA; the rest get 1 to 3. A throwaway Link collects each
    // AKA's domain, and NewAddress reserves the AKA in taken_.
    const std::uint32_t extra = random_.Percent(55) ? 0 : 1 + random_.Below(3);
    for (std::uint32_t a = 0; a < extra; ++a) {
      Link other;
      const std::string aka = NewAddress(&other);
      link.akas.push_back(aka + "@" + other.domain);
    }
    // First octet 5..222, with 10 and 127 moved to 84; last octet 1..254. Each call draws a new
    // address.
    const auto ipv4 = [&] {
      std::uint32_t first = 5 + random_.Below(218);
      if (first == 10 || first == 127) first = 84;
      return NumberText(first) + "." + NumberText(random_.Below(256)) + "." +
             NumberText(random_.Below(256)) + "." +
             NumberText(1 + random_.Below(254));
    };
    // About 8 in 100 links call from an IPv6 address in the 2001:db8::/32 documentation range.
    if (random_.Percent(8)) {
      link.ip = "2001:db8:";
      AppendHex(random_.Below(0x10000), 4, &link.ip);
      link.ip += "::";
      AppendHex(1 + random_.Below(0xFFFF), 4, &link.ip);
    } else {
      link.ip = ipv4();
    }
    // A host not set by NewAddress becomes, 60 times in 100, a name from kNouns with a number;
    // otherwise it is a dotted IPv4 address drawn separately from ip.
    if (link.host.empty()) {
      link.host = random_.Percent(60)
                      ? std::string("bbs.") +
                            std::string(random_.Pick(kNouns)) +
                            NumberText(random_.Below(1000)) + ".org"
                      : ipv4();
      // Lowercases the capitals coming from kNouns; the IPv4 form has none.
      for (char& c : link.host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
    }
    // Texts: ASCII, CP866 or UTF-8 bytes.
    const std::uint32_t script = random_.Below(100);
    // script below 70 gives ASCII texts. From 70 to 84 the texts are converted to CP866, and from
    // 85 to 99 they stay UTF-8.
    if (script < 70) {
      link.station = std::string(random_.Pick(kAdjectives)) + " " +
                     std::string(random_.Pick(kNouns));
      link.sysop = std::string(random_.Pick(kFirstNames)) + " " +
                   std::string(random_.Pick(kLastNames));
      link.location = std::string(random_.Pick(kPlaces));
    } else {
      link.station = std::string(random_.Pick(kCyrillicStations));
      link.sysop = std::string(random_.Pick(kCyrillicNames));
      link.location = random_.Percent(70)
                          ? std::string(random_.Pick(kCyrillicPlaces))
                          : std::string(random_.Pick(kAccentedPlaces));
      if (script < 85) {
        // The lossy conversion also reaches the accented place names, which CP866 may not be able
        // to hold.
        link.station = kavmir_import::Utf8ToCp866Lossy(link.station);
        link.sysop = kavmir_import::Utf8ToCp866Lossy(link.sysop);
        link.location = kavmir_import::Utf8ToCp866Lossy(link.location);
      }
    }
    link.flags = std::string(random_.Pick(kNodelistFlags));
    link.version = std::string(random_.Pick(kVersions));
    link.binkd = link.version.compare(0, 6, "binkd/") == 0;
    link.secure = random_.Percent(88);
    // Below(25) gives 0..24, so the offset runs from -660 to +780 minutes in whole hours.
    link.utc_offset_minutes =
        static_cast<int>(random_.Below(25)) * 60 - 11 * 60;
    // From 20 kB/s up to 12 MB/s, with most links near the slow end.
    link.bytes_per_second = static_cast<double>(Skewed(20e3, 12e6, 1.5));
    const std::uint32_t role = random_.Below(100);
    // Out of 100: below 4 is an uplink, 4..74 a downlink, and 75..99 a leaf.
    link.role =
        role < 4 ? Role::kUplink : (role < 75 ? Role::kDownlink : Role::kLeaf);
    // Most links fail 2..7 calls in 100; about one in five is unreliable and fails 20..79.
    link.fail_percent =
        random_.Percent(80) ? 2 + random_.Below(6) : 20 + random_.Below(60);
    link.weight = std::pow(25.0, Uniform()) / 5;  // 0.2 to 5
    // Uplinks call in three times as often, with a weight of up to 15.
    if (link.role == Role::kUplink) link.weight *= 3;
    sum += link.weight;
    weights_.push_back(sum);
  }
}

// Draws a point on [0, total weight) and finds the first running sum above it with a binary
// search. For example, sums 1, 3, 3.5 and a point of 2 pick index 1. The min keeps the index in
// range if rounding ever lets upper_bound return end.
const Link& BinkdLogGenerator::Impl::PickCaller() {
  const double at = Uniform() * weights_.back();
  const auto found = std::upper_bound(weights_.begin(), weights_.end(), at);
  const auto index = static_cast<std::size_t>(
      std::min<std::ptrdiff_t>(found - weights_.begin(),
                               static_cast<std::ptrdiff_t>(links_.size()) - 1));
  return links_[index];
}

// The next free process id after the last one (other processes of the
// machine take some in between), held until `until`.
std::uint32_t BinkdLogGenerator::Impl::NewPid(std::int64_t until) {
  // Steps forward by 1..24 each try. Past the limit it wraps into 300..363 and keeps going until
  // it finds a pid whose hold ended before now_.
  const auto limit = static_cast<std::uint32_t>(busy_until_.size());
  while (true) {
    next_pid_ += 1 + random_.Below(24);
    if (next_pid_ >= limit) next_pid_ = 300 + next_pid_ % 64;
    if (busy_until_[next_pid_] < now_) {
      busy_until_[next_pid_] = until;
      return next_pid_;
    }
  }
}

// --- Scripts
// ------------------------------------------------------------------

Script* BinkdLogGenerator::Impl::NewScript() {
  // The caller fills it with Say and must pass it to Finish. Ids rise with each script, which
  // decides ties in the heap.
  auto* s = new Script;
  s->id = next_script_++;
  return s;
}

void BinkdLogGenerator::Impl::Say(Script* s, double time, Process* p, int level,
                                  std::initializer_list<std::string_view> parts,
                                  std::uint32_t generation) {
  Line line;
  // The printed second is the floor of time, and the fraction only affects the order.
  line.second = static_cast<std::int64_t>(std::floor(time));
  line.order = time;
  line.process = p;
  line.level = static_cast<std::uint8_t>(level);
  line.generation = generation;
  // All parts are joined into the script's one text buffer, and the line keeps just its offset and
  // length.
  line.begin = static_cast<std::uint32_t>(s->text.size());
  for (const std::string_view part : parts) s->text.append(part);
  line.size = static_cast<std::uint32_t>(s->text.size() - line.begin);
  s->lines.push_back(line);
}

// Sorts a script's lines by their moment (keeping the order of lines
// written at once) and hands it to the merge.
void BinkdLogGenerator::Impl::Finish(Script* s) {
  // Lines are added by phase rather than by time, such as all sends and then all receives, so the
  // sort interleaves the two directions. Being stable, it keeps lines given the same moment in the
  // order Say added them.
  std::stable_sort(
      s->lines.begin(), s->lines.end(),
      [](const Line& a, const Line& b) { return a.order < b.order; });
  // Seconds never run back within a process.
  for (std::size_t i = 1; i < s->lines.size(); ++i) {
    // Keeps the seconds non-decreasing down the list. The merge needs this, since the heap holds
    // only the next line's second.
    s->lines[i].second = std::max(s->lines[i].second, s->lines[i - 1].second);
  }
  if (s->lines.empty()) {
    delete s;
    return;
  }
  // Its processes' ids are free again after its last line.
  for (const Process* p : {&s->child, &s->manager}) {
    // A child or poll-client pid can be reused from the second after the script's last line. The
    // managers' pids are freed by Restart.
    if (p->pid != 0) busy_until_[p->pid] = s->lines.back().second + 1;
  }
  // The script waits in the heap keyed by its first line's second.
  heap_.push({s->lines.front().second, s->id, s});
}

void BinkdLogGenerator::Impl::StartDaemon(double time) {
  Script* s = NewScript();
  // The new generation number goes onto the BEGIN line's bump, so lines that old managers write
  // about their children stop being printed once BEGIN is emitted.
  ++generation_;
  // Held forever; only Restart releases a manager's pid.
  managers_.push_back(
      {NewPid(std::numeric_limits<std::int64_t>::max()), false});
  servmgr_ = &managers_.back();
  // The client manager is forked once the server manager has written its
  // first lines (at loglevel 3 and up).
  managers_.push_back({NewPid(std::numeric_limits<std::int64_t>::max()),
                       options_.loglevel >= 3});
  clientmgr_ = &managers_.back();
  // Levels are compared with options_.loglevel in Emit. At the default loglevel 2, only the
  // "listen" line at level 3 could appear, and it too is dropped.
  Say(s, time, servmgr_, 4, {"BEGIN, binkd/1.1a-115/Linux ", kConfig});
  s->lines.back().bump = true;
  s->new_generation = generation_;
  Say(s, time, servmgr_, 4, {"servmgr started"});
  Say(s, time, servmgr_, 3, {"servmgr listen on 0.0.0.0:24554"});
  // A hundredth of a second later, so it sorts after the server manager's lines.
  Say(s, time + 0.01, clientmgr_, 4, {"clientmgr started"});
  ++counts_.daemon_starts;
  Finish(s);
}

void BinkdLogGenerator::Impl::Restart(double time) {
  Script* s = NewScript();
  Process* old_server = servmgr_;
  Process* old_client = clientmgr_;
  // Level 0, so it is printed at every loglevel.
  Say(s, time, old_server, 0,
      {"got signal #15. Killing ", NumberText(old_client->pid),
       " and quitting..."});
  // From here on the old managers write nothing about their children.
  s->lines.back().bump = true;
  // Past this line no generation matches, so session lines tagged with the old generation are
  // dropped until the next BEGIN bumps again.
  s->new_generation = kNoDaemon;
  Say(s, time + 0.001, old_client, 0, {"got signal #15."});
  Finish(s);
  // The old managers' pids become free right away, unlike the new ones NewPid is about to hand
  // out.
  busy_until_[old_server->pid] = static_cast<std::int64_t>(time);
  busy_until_[old_client->pid] = static_cast<std::int64_t>(time);
  // Down for at least one second plus an exponential delay with a mean of 8 seconds. Write pushes
  // back any arrival that falls inside this gap.
  const double up = time + 1 + Exponential(8);
  daemon_down_until_ = up;
  StartDaemon(up);
}

void BinkdLogGenerator::Impl::Banner(Script* s, double time, const Link& link) {
  Process* p = &s->child;
  Say(s, time, p, 3, {"SYS ", link.station});
  Say(s, time, p, 3, {"ZYZ ", link.sysop});
  Say(s, time, p, 3, {"LOC ", link.location});
  Say(s, time, p, 3, {"NDL ", link.flags});
  // The remote's clock, with its offset: "Sun, 13 Dec 2026 09:11:13 +0300"
  // (the day padded with a space).
  const auto remote =
      static_cast<std::int64_t>(time) + link.utc_offset_minutes * 60;
  const CivilTime civil = CivilFromWallSeconds(remote);
  const std::int64_t days = FloorDiv(remote, kSecondsPerDay);
  std::string clock;
  clock += kWeekdays[kavmir_import::WeekdayOfDays(days)];
  clock += ", ";
  // A one-digit day is padded with a space: day 5 shows as " 5".
  clock +=
      civil.date.day < 10 ? ' ' : static_cast<char>('0' + civil.date.day / 10);
  clock += static_cast<char>('0' + civil.date.day % 10);
  clock += ' ';
  clock += kMonths[civil.date.month - 1];
  clock += ' ';
  AppendNumber(static_cast<std::uint64_t>(civil.date.year), &clock);
  clock += ' ';
  AppendTwo(civil.hour, &clock);
  clock += ':';
  AppendTwo(civil.minute, &clock);
  clock += ':';
  AppendTwo(civil.second, &clock);
  // The sign comes from the offset and the digits from its absolute value. For example, -300
  // minutes gives " -0500".
  const int offset = std::abs(link.utc_offset_minutes);
  clock += link.utc_offset_minutes < 0 ? " -" : " +";
  AppendTwo(offset / 60, &clock);
  AppendTwo(offset % 60, &clock);
  Say(s, time, p, 3, {"TIME ", clock});
  Say(s, time, p, 3, {"VER ", link.version});
}

Transfer BinkdLogGenerator::Impl::NewFile(const Link& link, int kind,
                                          double when, bool sending) {
  Transfer t;
  // Whole days counted from the start of the wall clock. They choose the bundle's weekday and the
  // day number in nodelist names.
  const auto days = static_cast<std::int64_t>(std::floor(when / 86400));
  switch (kind) {
    case 0: {  // netmail
      // Repeating "out" makes the plain flavour three times as likely as each of the others.
      static constexpr std::string_view kFlavours[] = {"out", "out", "out",
                                                       "cut", "hut"};
      t.path = link.outbound + std::string(random_.Pick(kFlavours));
      AppendHex(random_.Next() & 0xFFFFFFFF, 8, &t.name);
      t.name += ".pkt";
      t.size = Skewed(160, 64000, 2.5);
      // About 12 in 100 netmail files go to the second AKA, when the link has one.
      t.address = link.akas.size() > 1 && random_.Percent(12)
                      ? link.akas[1]
                      : link.akas.front();
      break;
    }
    case 1: {  // an echomail bundle
      t.path = link.bundle;
      // For example, the stem ".../0000fa12." on a Monday with n = 3 gives ".../0000fa12.mo3". n
      // runs 0..13, so the last character is 0..9 or a..d.
      t.path += kBundleDays[kavmir_import::WeekdayOfDays(days)];
      const std::uint32_t n = random_.Below(14);
      t.path += static_cast<char>(n < 10 ? '0' + n : 'a' + (n - 10));
      // The name on the wire is the path after its last '/'.
      t.name = t.path.substr(t.path.rfind('/') + 1);
      t.size = Skewed(300, 4e6, 2.0);
      // Only bundles are marked for truncation, and NewFile then returns them without any further
      // check.
      t.truncate = random_.Percent(40);
      break;
    }
    case 2: {  // an echomail packet from a file list
      // Packets and TICs sit in the bundle stem's directory, and their paths end with their own
      // names.
      t.path = link.bundle.substr(0, link.bundle.rfind('/') + 1);
      AppendHex(random_.Next() & 0xFFFFFFFF, 8, &t.name);
      t.name += ".pkt";
      t.path += t.name;
      t.size = Skewed(200, 300000, 2.0);
      break;
    }
    case 3: {  // a TIC
      t.path = link.bundle.substr(0, link.bundle.rfind('/') + 1);
      t.name = "t";
      // A 28-bit draw gives 7 hex digits after the "t".
      AppendHex(random_.Next() & 0xFFFFFFF, 7, &t.name);
      t.name += random_.Percent(90) ? ".tic" : ".TIC";
      t.path += t.name;
      t.size = Skewed(250, 1400, 1.0);
      break;
    }
    default: {  // a file
      const std::string_view area = random_.Pick(kFileAreas);
      // For example, day count 20000 gives 20000 % 365 + 1 = 291, and % 100 makes "nodediff.a91".
      const std::uint32_t day = static_cast<std::uint32_t>(days % 365) + 1;
      if (area == "NODEDIFF") {
        t.name = "nodediff.a";
        AppendTwo(static_cast<int>(day % 100), &t.name);
      } else if (area == "NODELIST") {
        t.name = "nodelist.z";
        AppendTwo(static_cast<int>(day % 100), &t.name);
      } else if (area == "FIDONEWS") {
        t.name = "fnews";
        AppendHex(random_.Below(0x1000), 3, &t.name);
        t.name += ".zip";
      } else {
        t.name = std::string(1, static_cast<char>('a' + random_.Below(26)));
        AppendHex(random_.Next() & 0xFFFFFF, 6, &t.name);
        t.name += random_.Pick(kFileExtensions);
      }
      t.path = std::string(kFiles) + std::string(area) + "/" + t.name;
      // One file in 100000 is over 4.3e9 bytes. Otherwise the size runs from 400 bytes to 4e8,
      // most of them small.
      t.size = random_.Below(100000) == 0
                   ? Skewed(4.3e9, 6e9, 1.0)  // past 2^32, once in a while
                   : Skewed(400, 4e8, 4.0);
      break;
    }
  }
  // Received files have no local path, because their lines use only the name; the main AKA is
  // taken as their source.
  if (!sending) {
    t.path.clear();
    t.address = link.akas.front();
  } else if (t.address.empty()) {
    t.address = link.akas.front();
  }
  return t;
}

// The files depend on the link's role: uplinks mostly send us echomail and files, downlinks mostly
// get them from us, and leaves exchange little.
void BinkdLogGenerator::Impl::PlanTransfers(const Link& link, bool outgoing,
                                            double when,
                                            std::vector<Transfer>* sends,
                                            std::vector<Transfer>* receives) {
  // An empty poll, a third of the time.
  if (random_.Percent(outgoing ? 20 : 35)) return;
  // With percent chance, adds 1 to most files of the kind. A TIC is followed by a file of kind 4,
  // which is the file it travels with.
  const auto add = [&](std::vector<Transfer>* list, int kind, bool sending,
                       std::uint32_t percent, std::uint32_t most) {
    if (!random_.Percent(percent)) return;
    const std::uint32_t n = 1 + random_.Below(most);
    for (std::uint32_t i = 0; i < n; ++i) {
      list->push_back(NewFile(link, kind, when, sending));
      if (kind == 3) list->push_back(NewFile(link, 4, when, sending));
    }
  };
  switch (link.role) {
    case Role::kUplink:  // echomail and files come in
      add(receives, 1, false, 90, 14);
      add(receives, 3, false, 30, 6);
      add(receives, 0, false, 30, 2);
      add(sends, 0, true, 40, 2);
      add(sends, 1, true, 50, 3);
      break;
    case Role::kDownlink:  // echomail and files go out
      add(sends, 0, true, 35, 3);
      add(sends, 1, true, 65, 6);
      add(sends, 2, true, 10, 2);
      add(sends, 3, true, 10, 3);
      add(sends, 4, true, 2, 1);
      add(receives, 0, false, 25, 2);
      add(receives, 1, false, 30, 2);
      add(receives, 2, false, 8, 1);
      break;
    case Role::kLeaf:
      add(sends, 0, true, 30, 2);
      add(sends, 1, true, 40, 2);
      add(receives, 0, false, 30, 2);
      add(receives, 2, false, 10, 1);
      break;
  }
  // Collision of names on the wire is rare but happens; nothing to do.
  // Sessions called out carry crash netmail more often.
  if (outgoing && random_.Percent(30)) {
    // Put first, so this netmail goes out before anything else planned.
    sends->insert(sends->begin(), NewFile(link, 0, when, true));
  }
}

void BinkdLogGenerator::Impl::Session(double time, bool outgoing,
                                      bool poll_client) {
  // What happens, by chance.
  enum class End {
    kOk,
    kNotConnected,
    kBusy,
    kBadPassword,
    kProbe,
    kCut,
    kKilled,
    kTerminated
  };
  // Outgoing calls pick any link evenly; incoming calls follow the weights.
  const Link* link_pointer =
      outgoing
          ? &links_[random_.Below(static_cast<std::uint32_t>(links_.size()))]
          : &PickCaller();
  const Link& link = *link_pointer;
  // The position in links_, which link_seen_ is indexed by.
  const auto link_index =
      static_cast<std::size_t>(link_pointer - links_.data());
  End end = End::kOk;
  // Drawn on every call, even when the failure check decides the end.
  const std::uint32_t r = random_.Below(1000);
  // If the call connects, per 1000 draws: below 20 busy, 20..49 cut, 50..53 killed, and 54
  // terminated, but the last only at loglevel 4 and up.
  if (outgoing) {
    if (random_.Below(100) < link.fail_percent) {
      end = End::kNotConnected;
    } else if (r < 20) {
      end = End::kBusy;
    } else if (r < 50) {
      end = End::kCut;
    } else if (r < 54) {
      end = End::kKilled;
    } else if (r < 55 && options_.loglevel >= 4) {
      end = End::kTerminated;
    }
  } else {
    // Per 1000 draws: below 30 a probe, 30..44 busy, 45..47 bad password, 48..77 cut, 78..81
    // killed, and 82 terminated at loglevel 4 and up; anything else completes.
    if (r < 30) {
      end = End::kProbe;
    } else if (r < 45) {
      end = End::kBusy;
    } else if (r < 48) {
      end = End::kBadPassword;
    } else if (r < 78) {
      end = End::kCut;
    } else if (r < 82) {
      end = End::kKilled;
    } else if (r < 83 && options_.loglevel >= 4) {
      end = End::kTerminated;
    }
  }

  Script* s = NewScript();
  Process* parent = outgoing ? clientmgr_ : servmgr_;
  std::uint32_t parent_generation = generation_;
  // A poll client runs as its own process and becomes the session's parent in place of the client
  // manager.
  if (poll_client) {
    s->manager.pid = NewPid(static_cast<std::int64_t>(time) + 4 * 86400);
    s->manager.written = false;
    parent = &s->manager;
    // Generation 0 means the filter in Emit does not apply, so its lines survive a daemon restart.
    parent_generation = 0;
    const std::string called = link.akas.front();
    Say(s, time, parent, 4,
        {"BEGIN, binkd/1.1a-115/Linux -p -P ", link.address, " ", kConfig});
    Say(s, time, parent, 4, {"creating a poll for ", called, " (`d' flavour)"});
    Say(s, time, parent, 4, {"clientmgr started"});
    time += 0.01;
    ++counts_.poll_clients;
  }
  // A child inherits its parent's "written" state at the fork; the server
  // manager writes "incoming from" (loglevel 3) just before it forks.
  s->child.written = parent->written || (!outgoing && options_.loglevel >= 3) ||
                     (options_.loglevel >= 4);
  // Held long enough: sessions last minutes, files at most hours.
  s->child.pid = NewPid(static_cast<std::int64_t>(time) + 4 * 86400);
  // The child's pid is held for four days; Finish frees it earlier, from the second after the
  // script's last line.
  Process* child = &s->child;
  const std::string pid = NumberText(child->pid);
  std::string ip = link.ip;
  std::string called = link.akas.front();
  // About one outgoing call in ten is addressed to the link's second AKA.
  if (outgoing && link.akas.size() > 1 && random_.Percent(10)) {
    called = link.akas[1];
  }
  const std::string domain_address = link.akas.front();
  double t = time;

  if (outgoing) {
    Say(s, t, child, 2, {"call to ", called});
    // The host counts as a name if it holds anything besides digits and dots. A name shows the
    // link's ip in brackets, and a dotted address shows itself.
    const bool name =
        link.host.find_first_not_of("0123456789.") != std::string::npos;
    Say(s, t, child, 4,
        {"trying ", link.host, " [", name ? ip : link.host, "]..."});
    // The parent still reaps the child with rc 0. The link is not marked as seen, and no session
    // is counted.
    if (end == End::kNotConnected) {
      static constexpr std::string_view kReasons[] = {
          "Connection refused", "Connection timed out", "Connection timed out",
          "No route to host", "Network is unreachable"};
      const std::string_view reason = random_.Pick(kReasons);
      // Timeouts take 20..129 seconds, while the other failures come within 3.
      t += reason == "Connection timed out" ? 20 + random_.Below(110)
                                            : Uniform() * 3;
      Say(s, t, child, 1, {"connection to ", called, " failed: ", reason});
      // Tagged with the parent's generation, so the line is dropped if the daemon restarts in
      // between.
      Say(s, t + 0.01, parent, 4, {"rc(", pid, ")=0"}, parent_generation);
      if (poll_client) {
        Say(s, t + 0.02, parent, 4, {"the queue is empty, quitting..."});
      }
      ++counts_.calls_not_connected;
      Finish(s);
      return;
    }
    t += Uniform() * 2;
    Say(s, t, child, 4, {"connected"});
    Say(s, t, child, 2, {"outgoing session with ", link.host, ":24554"});
    // 32 random hex digits stand for the challenge.
    if (link.binkd || link.secure) {
      std::string digest;
      AppendHex(random_.Next(), 16, &digest);
      AppendHex(random_.Next(), 16, &digest);
      Say(s, t, child, 3, {"OPT CRAM-MD5-", digest});
      Say(s, t, child, 2, {"Remote requests MD mode"});
    }
  } else {
    // Source ports run from 1024 to 65023. This is the server manager's line, so a restart can
    // drop it.
    Say(s, t, parent, 3,
        {"incoming from ", ip, " (", NumberText(1024 + random_.Below(64000)),
         ")"},
        parent_generation);
    Say(s, t + 0.001, child, 2, {"incoming session with ", ip});
  }
  ++counts_.sessions;
  ++(outgoing ? counts_.outgoing : counts_.incoming);
  // Moves past the opening lines so that the lines that follow sort after them.
  t += 0.002;

  std::uint64_t files_sent = 0, files_received = 0;
  std::uint64_t bytes_sent = 0, bytes_received = 0;
  // The summary line for the child. known false prints "?" for the remote, as in a probe or an
  // incoming busy session. It also adds the session's bytes to counts_ and counts a failure as
  // aborted.
  const auto done = [&](double at, bool ok, bool known) {
    std::string text = "done (";
    if (!known) {
      text += "?";
    } else {
      text += outgoing ? "to " : "from ";
      text += outgoing ? called : domain_address;
    }
    text += ok ? ", OK, S/R: " : ", failed, S/R: ";
    AppendNumber(files_sent, &text);
    text += '/';
    AppendNumber(files_received, &text);
    text += " (";
    AppendNumber(bytes_sent, &text);
    text += '/';
    AppendNumber(bytes_received, &text);
    text += " bytes))";
    Say(s, at, child, 2, {text});
    counts_.bytes_sent += bytes_sent;
    counts_.bytes_received += bytes_received;
    if (!ok) ++counts_.aborted;
  };
  // The child quits, and then its parent reaps it with rc 0; a poll client also quits.
  const auto close = [&](double at) {
    Say(s, at, child, 4, {"session closed, quitting..."});
    Say(s, at + 0.01, parent, 4, {"rc(", pid, ")=0"}, parent_generation);
    if (poll_client) {
      Say(s, at + 0.02, parent, 4, {"the queue is empty, quitting..."});
    }
  };

  // A probe connects and drops before any banner, so the link is not marked as seen.
  if (end == End::kProbe) {
    t += Uniform() * 5;
    Say(s, t, child, 1,
        {random_.Percent(70) ? "recv: Connection reset by peer"
                             : "recv: connection closed by foreign host"});
    done(t, false, false);
    close(t);
    Finish(s);
    return;
  }
  // Every session that reaches here marks its link as seen, even if it then ends busy or fails on
  // its password.
  link_seen_[link_index] = true;

  Banner(s, t, link);
  const bool busy = end == End::kBusy;
  // On an incoming busy session, every AKA is marked as unavailable.
  for (std::size_t i = 0; i < link.akas.size(); ++i) {
    Say(s, t, child, 2,
        {"addr: ", link.akas[i], busy && !outgoing ? " (n/a or busy)" : ""});
  }
  // Outgoing, the remote refuses us; incoming, we drop the remote. Only the outgoing form knows
  // who the remote is.
  if (busy) {
    if (outgoing) {
      Say(s, t, child, 1, {"got M_BSY: Secure AKA ", kOurAddress, " busy"});
      done(t, false, true);
    } else {
      Say(s, t, child, 1,
          {"Secure AKA ", domain_address, " busy, drop the session"});
      done(t, false, false);
    }
    close(t);
    Finish(s);
    return;
  }
  // Only incoming sessions can end with a bad password, since the draws that choose it are made
  // only for them.
  if (end == End::kBadPassword) {
    std::string digest;
    AppendHex(random_.Next(), 16, &digest);
    AppendHex(random_.Next(), 16, &digest);
    Say(s, t, child, 1, {"`CRAM-MD5-", digest, "': incorrect password"});
    done(t, false, true);
    close(t);
    Finish(s);
    return;
  }
  // Only links whose version begins with "binkd/" negotiate these extensions; incoming ones add
  // the asymmetric option.
  if (link.binkd) {
    if (outgoing) {
      Say(s, t, child, 3, {"OPT EXTCMD CRYPT GZ"});
    } else {
      Say(s, t, child, 3, {"OPT NDA EXTCMD CRYPT GZ"});
      Say(s, t, child, 2, {"Remote supports asymmetric ND mode"});
    }
    Say(s, t, child, 2, {"Remote supports EXTCMD mode"});
    Say(s, t, child, 2, {"Remote requests CRYPT mode"});
    Say(s, t, child, 2, {"Remote supports GZ mode"});
  }
  if (link.secure) {
    Say(s, t, child, 2, {"pwd protected session (MD5)"});
    if (link.binkd) Say(s, t, child, 3, {"session in CRYPT mode"});
  }

  // The files: the two directions run at once; a file sent is counted when
  // the remote says it got it.
  std::vector<Transfer> sends, receives;
  PlanTransfers(link, outgoing, t, &sends, &receives);
  const double speed = link.bytes_per_second;
  // The delay before a sent file is confirmed: 0.02 to 0.32 seconds.
  const double rtt = 0.02 + Uniform() * 0.3;
  struct Timed {
    double start, end;
  };
  std::vector<Timed> send_times, receive_times;
  // Sends run one after another at the link's speed, each confirmed one rtt after its last byte.
  // For example, at 100000 B/s, sends of 50000 and 200000 bytes starting at t0 with an rtt of 0.1
  // are confirmed at t0 + 0.6 and t0 + 2.6.
  double at = t + Uniform() * 0.5;
  for (const Transfer& f : sends) {
    const double start = at;
    at += static_cast<double>(f.size) / speed;
    send_times.push_back({start, at + rtt});
  }
  double session_end = at + rtt;
  at = t + Uniform() * 0.5;
  for (const Transfer& f : receives) {
    const double start = at;
    // Each received file draws its own speed, 0.6 to 1.4 times the link's.
    at += static_cast<double>(f.size) / (speed * (0.6 + Uniform() * 0.8));
    receive_times.push_back({start, at});
  }
  // The session ends after whichever direction finishes last, plus up to one second.
  session_end = std::max(session_end, at) + Uniform();
  // Where a cut or a kill stops it.
  double cut = std::numeric_limits<double>::infinity();
  if (end == End::kCut || end == End::kKilled || end == End::kTerminated) {
    // The break falls evenly anywhere between the banner and the planned end.
    cut = t + Uniform() * (session_end - t);
  }
  const std::string_view inbound = link.secure ? kInbound : kInsecure;
  // Divides the size by the whole seconds between start and finish, at least 1. For example,
  // 250000 bytes from 10.9 to 12.1 counts floors 10 and 12, 2 seconds, and gives "125000.00".
  const auto cps = [](std::uint64_t size, double start, double finish) {
    const auto seconds = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::floor(finish)) -
               static_cast<std::int64_t>(std::floor(start)));
    char text[40];
    std::snprintf(text, sizeof text, "%.2f",
                  static_cast<double>(size) / static_cast<double>(seconds));
    return std::string(text);
  };
  for (std::size_t i = 0; i < sends.size(); ++i) {
    const Transfer& f = sends[i];
    // Files are sent in order, so once one starts after the break, no later one starts either.
    if (send_times[i].start >= cut) break;
    const std::string size = NumberText(f.size);
    Say(s, send_times[i].start, child, 2,
        {"sending ", f.path, " as ", f.name, " (", size, ")"});
    // A file under way at the break gets its "sending" line but no "sent" line, and it is not
    // counted.
    if (send_times[i].end >= cut) continue;
    Say(s, send_times[i].end, child, 2,
        {"sent: ", f.path, " (", size, ", ",
         cps(f.size, send_times[i].start, send_times[i].end), " CPS, ",
         f.address, ")"});
    if (f.truncate) {
      Say(s, send_times[i].end, child, 4, {"truncated ", f.path});
    }
    ++files_sent;
    bytes_sent += f.size;
  }
  std::string interrupted;  // a file on the wire when the session broke
  for (std::size_t i = 0; i < receives.size(); ++i) {
    const Transfer& f = receives[i];
    const Timed& when = receive_times[i];
    if (when.start >= cut) break;
    const std::string size = NumberText(f.size);
    Say(s, when.start, child, 3,
        {"receiving ", f.name, " (", size, " byte(s), off 0)"});
    // The part received is rounded down to a multiple of 4096. For example, half of a 10000-byte
    // file gives 5000, which prints as 4096.
    if (when.end >= cut) {
      const double part = (cut - when.start) / (when.end - when.start);
      const auto bytes =
          static_cast<std::uint64_t>(part * static_cast<double>(f.size));
      interrupted = "receiving of " + f.name + " interrupted at " +
                    NumberText(bytes - bytes % 4096);
      continue;
    }
    // One received file in 400 collides with a name already in the inbound.
    if (random_.Below(400) == 0) {
      // The name is taken in the inbound: binkd picks another.
      std::string other = f.name;
      // Replaces the fifth character from the end with '0'. In "0000fa12.mo3" that is the '2'
      // before the dot.
      other[other.size() > 4 ? other.size() - 5 : 0] = '0';
      Say(s, when.end, child, 2,
          {"error renaming `", f.name, "' to `", inbound, f.name,
           "': File exists"});
      Say(s, when.end, child, 2, {f.name, " -> ", inbound, other});
    } else {
      Say(s, when.end, child, 2, {f.name, " -> ", inbound, f.name});
    }
    Say(s, when.end, child, 2,
        {"rcvd: ", f.name, " (", size, ", ", cps(f.size, when.start, when.end),
         " CPS, ", domain_address, ")"});
    ++files_received;
    bytes_received += f.size;
  }

  switch (end) {
    case End::kCut: {
      static constexpr std::string_view kWhy[] = {
          "recv: connection closed by foreign host", "timeout!",
          "recv: Connection reset by peer"};
      Say(s, cut, child, 1, {random_.Pick(kWhy)});
      done(cut, false, true);
      // Printed after the failed summary line.
      if (!interrupted.empty()) Say(s, cut, child, 1, {interrupted});
      close(cut);
      break;
    }
    // The child writes nothing more. Its parent reports the signal 0.5 to 2.5 seconds after the
    // break, and the bytes are counted here because no done line is written.
    case End::kKilled:
      Say(s, cut + 0.5 + Uniform() * 2, parent, 2,
          {"process ", pid, " exited by signal 9"}, parent_generation);
      counts_.bytes_sent += bytes_sent;
      counts_.bytes_received += bytes_received;
      ++counts_.aborted;
      ++counts_.killed;
      if (poll_client) {
        Say(s, cut + 3, parent, 4, {"the queue is empty, quitting..."});
      }
      break;
    // The child logs the signal, and its parent reaps it with rc 1.
    case End::kTerminated:
      Say(s, cut, child, 0, {"got signal #15."});
      Say(s, cut + 0.01, parent, 4, {"rc(", pid, ")=1"}, parent_generation);
      counts_.bytes_sent += bytes_sent;
      counts_.bytes_received += bytes_received;
      ++counts_.aborted;
      if (poll_client) {
        Say(s, cut + 0.02, parent, 4, {"the queue is empty, quitting..."});
      }
      break;
    // Every other ending has already returned, so only kOk reaches this branch.
    default:
      done(session_end, true, true);
      close(session_end);
      break;
  }
  Finish(s);
}

// --- Writing
// --------------------------------------------------------------------

void BinkdLogGenerator::Impl::AppendPrefix(std::int64_t second, char mark,
                                           std::uint32_t pid) {
  // Consecutive lines often share a second, so the 15-character stamp is formatted once per new
  // second and reused. Each new second also moves counts_.last_day.
  if (second != prefix_second_) {
    prefix_second_ = second;
    const CivilTime civil = CivilFromWallSeconds(second);
    char* p = stamp_;
    p[0] = static_cast<char>('0' + civil.date.day / 10);
    p[1] = static_cast<char>('0' + civil.date.day % 10);
    p[2] = ' ';
    std::memcpy(p + 3, kMonths[civil.date.month - 1].data(), 3);
    p[6] = ' ';
    const int parts[3] = {civil.hour, civil.minute, civil.second};
    for (int i = 0; i < 3; ++i) {
      p[7 + i * 3] = static_cast<char>('0' + parts[i] / 10);
      p[8 + i * 3] = static_cast<char>('0' + parts[i] % 10);
      if (i < 2) p[9 + i * 3] = ':';
    }
    if (!dated_any_) counts_.first_day = civil.date;
    dated_any_ = true;
    counts_.last_day = civil.date;
  }
  // For example, level 2 in pid 1234 gives "+ 05 Mar 09:07:03 [1234] ".
  out_.push_back(mark);
  out_.push_back(' ');
  out_.append(stamp_, sizeof stamp_);
  out_.append(" [");
  AppendNumber(pid, &out_);
  out_.append("] ");
}

void BinkdLogGenerator::Impl::Emit(Script* s, const Line& line) {
  // Applied before the level check, so a BEGIN line hidden by the loglevel still starts its
  // generation.
  if (line.bump) written_generation_ = s->new_generation;
  if (line.level > options_.loglevel) return;
  // A manager's line about its child is lost when the manager is gone.
  if (line.generation != 0 && line.generation != written_generation_) return;
  Process* p = line.process;
  // A process's first printed line gets a blank line before it, and the blank counts as a line.
  if (!p->written) {
    p->written = true;
    out_.push_back('\n');
    ++counts_.lines;
    ++counts_.blank_lines;
  }
  // Level 0 is '!', 1 is '?', 2 is '+' and 3 is '-'; level 4 and up gets a space.
  static constexpr char kMarks[] = "!?+-";
  AppendPrefix(line.second, line.level < 4 ? kMarks[line.level] : ' ', p->pid);
  out_.append(s->text, line.begin, line.size);
  out_.push_back('\n');
  ++counts_.lines;
}

bool BinkdLogGenerator::Impl::Write(const Sink& sink) {
  // Room for a full block plus the lines that can push it past kBlock before the flush.
  out_.reserve(kBlock + 65536);
  const double start = static_cast<double>(now_);
  StartDaemon(start);
  // Arrivals of kind kAny are spaced by exponential gaps with a mean of 1 / (rate * busy). For
  // example, 1240 sessions per day at night (busy 1.7) gives about 86400 / 1700 ≈ 51 seconds.
  const double rate = options_.sessions_per_day / 1.24 / 86400.0;
  // The first caller comes 5 seconds after the first daemon starts; restarts follow every 10 to 60
  // days.
  arrivals_.push({start + 5, next_arrival_++, ArrivalKind::kAny});
  arrivals_.push({start + 86400 * (10 + Uniform() * 50), next_arrival_++,
                  ArrivalKind::kRestart});
  // Set once the output reaches options_.bytes. From then on no new arrivals are taken, but every
  // started script is written out, so the log runs a little past the limit.
  bool stopping = false;
  while (true) {
    const bool any_arrival = !stopping && !arrivals_.empty();
    // A waiting line is written when no arrival is due, or when its second is not later than the
    // next arrival's second. New scripts start at their arrival time, so they cannot add earlier
    // lines.
    if (!heap_.empty() &&
        (!any_arrival ||
         heap_.top().second <=
             static_cast<std::int64_t>(std::floor(arrivals_.top().time)))) {
      HeapEntry top = heap_.top();
      heap_.pop();
      Script* s = top.script;
      // Writes one line, then puts the script back keyed by its next line's second, or deletes it
      // after its last line.
      Emit(s, s->lines[s->next]);
      if (++s->next < s->lines.size()) {
        heap_.push({s->lines[s->next].second, s->id, s});
      } else {
        delete s;
      }
      if (counts_.bytes + out_.size() >= options_.bytes) stopping = true;
      // Hands over whole blocks. A sink that returns false ends the run, and the scripts still
      // queued are not written.
      if (out_.size() >= kBlock) {
        counts_.bytes += out_.size();
        if (!sink(out_)) return false;
        out_.clear();
      }
      continue;
    }
    // Both queues are empty, or generation has stopped and the heap is drained.
    if (!any_arrival) break;
    const Arrival arrival = arrivals_.top();
    arrivals_.pop();
    // now_ becomes the arrival's second, which NewPid uses to see which pids are free.
    now_ = static_cast<std::int64_t>(std::floor(arrival.time));
    if (arrival.kind == ArrivalKind::kRestart) {
      Restart(arrival.time);
      arrivals_.push({arrival.time + 86400 * (10 + Uniform() * 50),
                      next_arrival_++, ArrivalKind::kRestart});
      continue;
    }
    // During a restart's downtime, the arrival is moved to within 30 seconds after the daemon
    // comes back and keeps its kind.
    if (arrival.time < daemon_down_until_) {  // nobody answers now
      arrivals_.push(
          {daemon_down_until_ + Uniform() * 30, next_arrival_++, arrival.kind});
      continue;
    }
    if (arrival.kind == ArrivalKind::kAny) {
      // More at night, when mail is tossed and polled for.
      const int hour = static_cast<int>(FloorDiv(now_, 3600) % 24);
      // Hours are taken from the wall-clock seconds. Before 06:00 the rate is 1.7 times higher,
      // from 09:00 to 17:59 it is 0.7 times, and at other hours it is unchanged.
      const double busy = hour < 6 ? 1.7 : (hour >= 9 && hour < 18 ? 0.7 : 1);
      arrivals_.push({arrival.time + Exponential(1 / (rate * busy)),
                      next_arrival_++, ArrivalKind::kAny});
    }
    // Forced calls are always outgoing; otherwise 38 calls in 100 are.
    const bool outgoing =
        arrival.kind == ArrivalKind::kOutgoing || random_.Percent(38);
    // About 15 in 100 outgoing kAny arrivals bring 1 to 5 more outgoing calls within 6 seconds.
    if (arrival.kind == ArrivalKind::kAny && outgoing && random_.Percent(15)) {
      // Mail was tossed: the node calls several links at once.
      const std::uint32_t more = 1 + random_.Below(5);
      for (std::uint32_t i = 0; i < more; ++i) {
        arrivals_.push({arrival.time + Uniform() * 6, next_arrival_++,
                        ArrivalKind::kOutgoing});
      }
    }
    // About 4 in 100 outgoing calls run from a separate poll client.
    Session(arrival.time, outgoing, outgoing && random_.Percent(4));
  }
  counts_.bytes += out_.size();
  if (!out_.empty() && !sink(out_)) return false;
  out_.clear();
  // Counts the links that had at least one session past the probe stage.
  counts_.links = static_cast<std::int64_t>(
      std::count(link_seen_.begin(), link_seen_.end(), true));
  return true;
}

// --- The public face
// -------------------------------------------------------------

BinkdLogGenerator::BinkdLogGenerator(const BinkdLogOptions& options)
    : impl_(std::make_unique<Impl>(options)) {}

BinkdLogGenerator::~BinkdLogGenerator() = default;

bool BinkdLogGenerator::Write(const Sink& sink) { return impl_->Write(sink); }

const BinkdLogCounts& BinkdLogGenerator::counts() const {
  return impl_->counts();
}

// Writes the same log as plain text, as gzip, or as both; an empty path skips that output. Each
// block goes to the plain file first and then through deflate. On any failure, the open files are
// closed and error holds the reason.
bool WriteBinkdLogFiles(const BinkdLogOptions& options,
                        const std::string& plain_path,
                        const std::string& gzip_path, BinkdLogCounts* counts,
                        std::string* error) {
  std::FILE* plain = nullptr;
  std::FILE* gzip = nullptr;
  z_stream z{};
  bool deflating = false;
  // Closes whatever is open and ends the stream if it was started. The partial files are left on
  // disk.
  const auto fail = [&](const std::string& why) {
    *error = why;
    if (plain != nullptr) std::fclose(plain);
    if (gzip != nullptr) std::fclose(gzip);
    if (deflating) deflateEnd(&z);
    return false;
  };
  if (!plain_path.empty() &&
      (plain = std::fopen(plain_path.c_str(), "wb")) == nullptr) {
    return fail("cannot write " + plain_path + ": " + std::strerror(errno));
  }
  if (!gzip_path.empty()) {
    if ((gzip = std::fopen(gzip_path.c_str(), "wb")) == nullptr) {
      return fail("cannot write " + gzip_path + ": " + std::strerror(errno));
    }
    // 16 + 15: a gzip wrapper (no name, no time) around the deflate stream
    // gzip -6 makes.
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      return fail("cannot start compressing " + gzip_path);
    }
    // From here on, fail must also end the deflate stream.
    deflating = true;
  }
  std::vector<unsigned char> packed(kBlock);
  // Deflates into the buffer and writes each chunk, and keeps going while the buffer comes back
  // full, because that means more output is waiting. With Z_FINISH it runs until the gzip trailer
  // is written.
  const auto deflate_all = [&](int flush) {
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      const int result = deflate(&z, flush);
      if (result == Z_STREAM_ERROR) return false;
      const std::size_t n = packed.size() - z.avail_out;
      if (std::fwrite(packed.data(), 1, n, gzip) != n) return false;
    } while (z.avail_out == 0);
    return true;
  };
  bool written = true;
  BinkdLogGenerator generator(options);
  const bool ok = generator.Write([&](std::string_view block) {
    if (plain != nullptr &&
        std::fwrite(block.data(), 1, block.size(), plain) != block.size()) {
      // Assigns and returns false, so the generator stops and the failure is remembered.
      return written = false;
    }
    if (gzip != nullptr) {
      // zlib's next_in is not const, but deflate only reads from it.
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
      z.avail_in = static_cast<uInt>(block.size());
      if (!deflate_all(Z_NO_FLUSH)) return written = false;
    }
    return true;
  });
  // The stream is finished only after a run in which every block went through.
  if (ok && gzip != nullptr) {
    z.next_in = nullptr;
    z.avail_in = 0;
    written = deflate_all(Z_FINISH) && written;
  }
  if (!ok || !written) return fail("cannot write the log");
  if (deflating) deflateEnd(&z);
  deflating = false;
  // Both files are closed even when one close fails; a failed close still fails the call.
  const bool closed_plain = plain == nullptr || std::fclose(plain) == 0;
  const bool closed_gzip = gzip == nullptr || std::fclose(gzip) == 0;
  plain = gzip = nullptr;
  if (!closed_plain || !closed_gzip) return fail("cannot write the log");
  if (counts != nullptr) *counts = generator.counts();
  return true;
}

// Reads decimal digits followed by an optional unit: K or k for 1000, M for 1000^2 and G for
// 1000^3. For example, "64M" gives 64000000. Text with no leading digits, or an unknown unit,
// gives 0.
std::uint64_t ParseByteSize(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return 0;
  const std::string_view unit = text.substr(i);
  if (unit.empty()) return value;
  if (unit == "K" || unit == "k") return value * 1000;
  if (unit == "M") return value * 1000 * 1000;
  if (unit == "G") return value * 1000 * 1000 * 1000;
  return 0;
}

}  // namespace kavmir_test
