#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the sample work files of this folder: one week of a small node.

The node has two Dial-Up lines (line 1 around the clock, line 2 at night)
and one TCP/IP line. Sessions of every kind (incoming, outgoing, BBS calls,
aborted) run with a few dozen links; the link and traffic files are the
totals of the week's sessions per link. Run it from anywhere; it is seeded,
so a second run writes the same bytes. The files are checked in: building
and testing never run this script.

Work files are CP866 with CR LF line ends, one value a line:
  session record, 12 lines: flags, address, 4 texts the session reports
    skip, connect speed, bytes sent, bytes received, CPS, start, end;
  numbered session record, 13 lines: the line number after the flags;
  link record, 13 lines; traffic record, 17 lines.
A start or end stamp holds the clock time HH:MM in characters 13 to 17 and
no ':' before it: "2026-12-06  09:05:10".
"""

import datetime
import os
import random

SEED = 20261206
WEEK_START = datetime.datetime(2026, 11, 30)  # a Monday
DAYS = 7
HERE = os.path.dirname(os.path.abspath(__file__))

INCOMING, OUTGOING, ABORTED, BBS, TCPIP = 0x100, 0x2000, 0x10, 0x1000, 0x20000

FIRST_NAMES = ["Alexey", "Boris", "Dmitry", "Elena", "Fedor", "Galina",
               "Igor", "Kirill", "Larisa", "Maxim", "Nikolay", "Oleg",
               "Pavel", "Roman", "Sergey", "Tatiana", "Vadim", "Yuri"]
LAST_NAMES = ["Belov", "Chernov", "Egorov", "Frolov", "Gusev", "Ilyin",
              "Kozlov", "Lebedev", "Morozov", "Novikov", "Orlov", "Popov",
              "Rybakov", "Sokolov", "Titov", "Volkov", "Zaitsev"]
STATIONS = ["Northern Lights", "Old Mill", "Quiet Harbour", "Red Square BBS",
            "Birch Grove", "Night Owl", "Volga Point", "Snowdrift",
            "Kitchen Table", "Lighthouse", "Samovar", "Tundra Station",
            "Pine Ridge", "Blue Tram", "Stone Bridge", "Sleepy Cat"]
# Invented mailer names; the link table shows them as the host wrote them.
MAILERS = ["Kestrel 1.4", "Orlan/2 2.10", "Sirin 0.9b", "Volna 3.02",
           "Kestrel 1.5 beta", "Taiga Mailer 2.00"]


def stamp(when):
    """A session stamp with HH:MM in characters 13 to 17."""
    text = when.strftime("%Y-%m-%d  %H:%M:%S")
    assert text[12:17] == when.strftime("%H:%M") and ":" not in text[:12]
    return text


def make_links(rng):
    links = []
    used = set()
    while len(links) < 28:
        net = rng.choice([5020, 5030, 5054, 5061, 5077, 5097, 4620, 463])
        node = rng.randint(1, 250)
        address = "2:%d/%d" % (net, node)
        if address in used:
            continue
        used.add(address)
        akas = [address]
        for _ in range(rng.choice([0, 1, 1, 2])):
            akas.append(rng.choice(["2:%d/%d.%d" % (net, node, rng.randint(1, 9)),
                                    "44:%d/%d" % (rng.randint(100, 300), node),
                                    "2:%d/%d" % (net, rng.randint(251, 999))]))
        sysop = "%s %s" % (rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES))
        if len(links) == 3:
            sysop = "Konstantin Konstantinopolsky"  # longer than its column
        station = rng.choice(STATIONS)
        if len(links) == 7:
            station = "The Very Long Named Station Of Nowhere"
        links.append({
            "address": address, "akas": " ".join(akas), "station": station,
            "sysop": sysop, "mailer": rng.choice(MAILERS),
            "weight": rng.random() ** 2 + 0.05,
            "uplink": len(links) < 2,
        })
    # A point below the node, with a long address.
    links.append({"address": "2:5097/42.1234", "akas": "2:5097/42.1234",
                  "station": "Home Point", "sysop": "Ivan Sidorov",
                  "mailer": "Kestrel 1.4", "weight": 0.3, "uplink": False})
    return links


def session_bytes(rng, link, kind):
    scale = 400000 if link["uplink"] else 60000
    sent = int(rng.lognormvariate(0, 1.2) * scale * link["weight"])
    received = int(rng.lognormvariate(0, 1.2) * scale * link["weight"] * 0.6)
    if kind == "bbs":
        return 0, 0
    return sent, received


def make_sessions(rng, links, line, kind_of_line):
    """Sessions of one line over the week, in time order, not overlapping."""
    sessions = []
    t = WEEK_START + datetime.timedelta(minutes=rng.randint(0, 30))
    end_of_week = WEEK_START + datetime.timedelta(days=DAYS)
    while True:
        hour = t.hour
        night = hour < 7 or hour >= 22
        if kind_of_line == "dialup2" and not night:
            t = t.replace(hour=22, minute=rng.randint(0, 20))
            continue
        if kind_of_line == "tcpip":
            gap = rng.expovariate(1 / 95)
        elif night:
            gap = rng.expovariate(1 / 40)
        else:
            gap = rng.expovariate(1 / 75)
        t += datetime.timedelta(minutes=1 + gap, seconds=rng.randint(0, 59))
        if t >= end_of_week:
            break
        roll = rng.random()
        if kind_of_line == "tcpip":
            kind = "in" if roll < 0.55 else ("out" if roll < 0.92 else "abort")
        else:
            kind = ("in" if roll < 0.45 else "out" if roll < 0.75 else
                    "bbs" if roll < 0.88 else "abort")
        link = rng.choices(links, weights=[l["weight"] for l in links])[0]
        flags = {"in": INCOMING, "out": OUTGOING, "bbs": INCOMING | BBS,
                 "abort": rng.choice([INCOMING, OUTGOING]) | ABORTED}[kind]
        if kind_of_line == "tcpip":
            flags |= TCPIP
        sent, received = session_bytes(rng, link, kind)
        if kind == "abort":
            sent, received = sent // 7, received // 9
        if kind_of_line == "tcpip":
            speed = "0"
            cps = rng.randint(9000, 120000)
        else:
            speed = rng.choice(["33600", "31200", "28800", "26400", "24000",
                                "19200", "14400"])
            cps = int(int(speed) / 10 * rng.uniform(0.75, 0.98))
        if kind == "bbs":
            minutes = rng.randint(3, 35)
            cps = 0
        else:
            seconds = (sent + received) / max(cps, 1) + rng.randint(15, 60)
            minutes = max(1, int(round(seconds / 60)))
        if kind == "abort" and rng.random() < 0.5:
            cps = 0
        end = t + datetime.timedelta(minutes=minutes,
                                     seconds=rng.randint(0, 59))
        address = link["address"] if kind != "bbs" else "BBS caller"
        sessions.append({
            "flags": flags, "line": line, "address": address, "link": link,
            "speed": speed, "sent": sent, "received": received, "cps": cps,
            "start": t, "end": end, "kind": kind,
        })
        t = end
    return sessions


def session_lines(s, numbered):
    link = s["link"]
    lines = [str(s["flags"])]
    if numbered:
        lines.append(str(s["line"]))
    lines += [s["address"], link["akas"], link["station"], link["sysop"],
              link["mailer"], s["speed"], str(s["sent"]), str(s["received"]),
              str(s["cps"]), stamp(s["start"]), stamp(s["end"])]
    return lines


def write(name, lines):
    data = "".join(line + "\r\n" for line in lines).encode("cp866")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def write_sessions(name, sessions, numbered=False):
    lines = []
    for s in sessions:
        lines += session_lines(s, numbered)
    write(name, lines)


def minutes_of(s):
    start = s["start"].replace(second=0)
    end = s["end"].replace(second=0)
    return int((end - start).total_seconds() // 60)


def clock(minutes):
    return "%02d:%02d" % (minutes // 60, minutes % 60)


def split(rng, total, parts):
    """Splits a byte count into parts by random weights."""
    weights = [rng.random() for _ in parts]
    out = [int(total * w / sum(weights)) for w in weights]
    out[0] += total - sum(out)
    return out


def main():
    rng = random.Random(SEED)
    links = make_links(rng)
    line1 = make_sessions(rng, links, 1, "dialup1")
    line2 = make_sessions(rng, links, 2, "dialup2")
    tcpip = make_sessions(rng, links, 3, "tcpip")
    last_day = WEEK_START + datetime.timedelta(days=DAYS - 1)

    def on_last_day(s):
        return s["start"] >= last_day

    dialup = sorted(line1 + line2, key=lambda s: s["start"])
    write_sessions("line1-week.txt", line1)
    write_sessions("line2-week.txt", line2)
    write_sessions("dialup-week.txt", dialup)
    write_sessions("tcpip-week.txt", tcpip)
    write_sessions("line1-day.txt", [s for s in line1 if on_last_day(s)])
    write_sessions("dialup-day.txt", [s for s in dialup if on_last_day(s)],
                   numbered=True)
    write_sessions("tcpip-day.txt", [s for s in tcpip if on_last_day(s)],
                   numbered=True)

    link_lines, traffic_lines = [], []
    everything = [s for s in line1 + line2 + tcpip if s["kind"] != "bbs"]
    for number, link in enumerate(links, 1):
        mine = [s for s in everything if s["link"] is link]
        sent = sum(s["sent"] for s in mine)
        received = sum(s["received"] for s in mine)
        online = sum(minutes_of(s) for s in mine)
        link_lines += [str(number), link["address"], link["akas"],
                       link["station"], link["sysop"], link["mailer"], "",
                       str(sent), str(received), "0", clock(online), "",
                       str(len(mine))]
        received_parts = split(rng, received, "NEFT")
        sent_parts = split(rng, sent, "NEFT")
        if link["address"].endswith(".1234"):  # a point gets no echomail
            received_parts = [received, 0, 0, 0]
        record = [link["address"]]
        for r, s in zip(received_parts, sent_parts):
            record += [str(r), str(s)]
        items_in = [max(0, p // rng.randint(900, 4000)) for p in received_parts]
        items_out = [max(0, p // rng.randint(900, 4000)) for p in sent_parts]
        record += [str(n) for n in items_in + items_out]
        traffic_lines += record
    write("links.txt", link_lines)
    write("traffic.txt", traffic_lines)

    # The lines file of the command-line host: UTF-8, LF, one line a row.
    with open(os.path.join(HERE, "lines.txt"), "w", encoding="utf-8",
              newline="\n") as out:
        out.write("# name | days back | from hour | to hour\n"
                  "Modem 1 (33600, around the clock) | 7 | 00 | 24\n"
                  "Modem 2 (ночная линия)            | 7 | 22 | 07\n")

    counts = {"line 1": len(line1), "line 2": len(line2),
              "TCP/IP": len(tcpip), "links": len(links)}
    print(", ".join("%s: %d" % kv for kv in counts.items()))


if __name__ == "__main__":
    main()
