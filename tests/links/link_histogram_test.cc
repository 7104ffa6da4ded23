// SPDX-License-Identifier: MIT
//
// The link histogram, end to end through the shared library; the failures
// of the second work-file opening through the library's internals.

#include "reports/links/link_histogram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "report_call.h"
#include "test_support.h"
#include "work_files.h"

namespace kavmir_test {
namespace {

// Head: 68 and 49 characters; foot: the axis (77) and the scale (79).
const std::string kTitles =
    Spaces(28) + "\x04 Тpафик \x04" + Spaces(21) + "\x04 Вpемя \x04";
const std::string kSpacer = "                  │                             │";
const std::string kAxisField = Rep(Rep("─", 6) + "┬", 3) + Rep("─", 6) + "┐";
const std::string kAxis = Spaces(18) + "├" + kAxisField + " └" + kAxisField;
const std::string kScale =
    "                  0     25%    50%    75%   100% 0    25%    50%    75%   "
    " 100%";
const std::string kHead = CrLf({kTitles, kSpacer});
const std::string kFoot = CrLf({kAxis, kScale});

// A bar field: `blocks` times `block`, then `fill` up to 28.
std::string Field(std::string_view block, std::size_t blocks,
                  std::string_view fill = " ") {
  return Rep(block, blocks) + (blocks < 28 ? Rep(fill, 28 - blocks) : "");
}
std::string Traffic(std::size_t blocks, std::string_view fill = " ") {
  return Field("▒", blocks, fill);
}
std::string Time(std::size_t blocks, std::string_view fill = " ") {
  return Field("█", blocks, fill);
}
// A row; `label` is the address with its spaces in front.
std::string Row(const std::string& label, const std::string& traffic,
                const std::string& time) {
  return label + " │" + traffic + " │" + time;
}
const std::string kLabel = Spaces(9) + "2:5020/1";  // right-aligned in 17

Outcome Call(const std::optional<std::string>& work,
             const std::vector<uint8_t>& switches,
             const std::optional<std::string>& old_report = kOldReport) {
  return CallExport(Library().MakeLinkHistogram, work, switches, old_report);
}

// The switch array with the switches `on`.
std::vector<uint8_t> On(std::initializer_list<KavmirLinkHistogramSwitch> on) {
  return SwitchesOn(KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT, on);
}

TEST(LinkHistogramTest, EmptyWorkFileGivesHeadAndFootOnly) {
  Outcome out = Call(LinkWorkFile({}), On({KAVMIR_LINK_HISTOGRAM_SPACER,
                                           KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY,
                                           KAVMIR_LINK_HISTOGRAM_DOTTED}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead + kFoot);
}

TEST(LinkHistogramTest, SingleLinkFillsBothFields) {
  Outcome out = Call(
      LinkWorkFile({{.sent = 100, .received = 50, .time = "00:10"}}), On({}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead +
                            CrLf({Row(kLabel, Traffic(28), Time(28))}) + kFoot);
}

TEST(LinkHistogramTest, TrafficIsRoundedTwiceAndTimeOnce) {
  // One eighth: 12.5 % becomes 12 %, 12 x 28 / 100 = 3.36 gives 3; the time
  // bar is 28 / 8 = 3.5, which gives 4. Seven eighths: 87.5 % becomes 88 %,
  // 24.64 gives 25; the time bar 24.5 gives 24.
  Outcome out =
      Call(LinkWorkFile({{.sent = 1, .received = 0, .time = "00:01"},
                         {.sent = 3, .received = 4, .time = "00:07"}}),
           On({}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead +
                            CrLf({Row(kLabel, Traffic(3), Time(4)),
                                  Row(kLabel, Traffic(25), Time(24))}) +
                            kFoot);
}

TEST(LinkHistogramTest, QuotientsAreTakenInDoublePrecisionAsWritten) {
  // 9 of 56 minutes: 9 / 56 x 2800 / 100 is 4.500000000000001 in double
  // precision, so 5 blocks (exactly 4.5 would give 4); 47 of 56 is 23.5,
  // which gives 24.
  Outcome out =
      Call(LinkWorkFile({{.time = "00:09"}, {.time = "00:47"}}), On({}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead +
                            CrLf({Row(kLabel, Traffic(0), Time(5)),
                                  Row(kLabel, Traffic(0), Time(24))}) +
                            kFoot);
}

TEST(LinkHistogramTest, SwitchesShapeTheRows) {
  const Link zero = {};
  const Link half = {.sent = 1, .time = "00:01"};
  const Link other_half = {.received = 1, .time = "00:00"};
  // 1 of 201 bytes and minutes: 0 % and 0.14 characters, both bars empty.
  const Link big = {.sent = 200, .time = "03:20"};
  const Link tiny = {.sent = 1, .time = "00:01"};
  struct Case {
    const char* name;
    std::vector<uint8_t> switches;
    std::vector<Link> links;
    std::vector<std::string> lines;  // between head and foot
  } cases[] = {
      {"empty rows kept",
       On({}),
       {zero, zero},
       {Row(kLabel, Traffic(0), Time(0)), Row(kLabel, Traffic(0), Time(0))}},
      {"empty rows left out",
       On({KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY}),
       {zero, zero},
       {}},
      {"bars rounded to nothing left out",
       On({KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY}),
       {big, tiny},
       {Row(kLabel, Traffic(28), Time(28))}},
      {"dotted fill",
       On({KAVMIR_LINK_HISTOGRAM_DOTTED}),
       {half, other_half},
       {Row(kLabel, Traffic(14, "∙"), Time(28, "∙")),
        Row(kLabel, Traffic(14, "∙"), Time(0, "∙"))}},
      {"spacer after every row",
       On({KAVMIR_LINK_HISTOGRAM_SPACER}),
       {half, other_half},
       {Row(kLabel, Traffic(14), Time(28)), kSpacer,
        Row(kLabel, Traffic(14), Time(0)), kSpacer}},
      {"a row left out takes its spacer along",
       On({KAVMIR_LINK_HISTOGRAM_SPACER, KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY}),
       {half, zero, other_half},
       {Row(kLabel, Traffic(14), Time(28)), kSpacer,
        Row(kLabel, Traffic(14), Time(0)), kSpacer}},
  };
  for (const Case& c : cases) {
    std::string want = kOldReport + kHead;
    for (const std::string& line : c.lines) want += CrLf({line});
    want += kFoot;
    Outcome out = Call(LinkWorkFile(c.links), c.switches);
    EXPECT_EQ(out.result, KAVMIR_RESULT_DONE) << c.name;
    EXPECT_EQ(out.report, want) << c.name;
  }
}

TEST(LinkHistogramTest, AddressesEndInColumnSeventeenOrAreWrittenWhole) {
  Outcome out = Call(LinkWorkFile({{.address = "2:5020/1234.5678"},
                                   {.address = "2:5020/1234.56789"},
                                   {.address = "2:5020/1234.567@fido"},
                                   {.address = ""}}),
                     On({}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report,
            kOldReport + kHead +
                CrLf({Row(" 2:5020/1234.5678", Traffic(0), Time(0)),
                      Row("2:5020/1234.56789", Traffic(0), Time(0)),
                      // 80 characters: the rest moves three columns right.
                      Row("2:5020/1234.567@fido", Traffic(0), Time(0)),
                      Row(Spaces(17), Traffic(0), Time(0))}) +
                kFoot);
}

TEST(LinkHistogramTest, BarsPastTheFieldAreWholeAndNegativeOnesEmpty) {
  // Totals of 50 bytes and 60 minutes: the first link has twice the total
  // (56 characters each, no fill); the second a negative share, drawn as an
  // empty bar.
  // The second link's bytes sent (line 8) of -50, which no host writes.
  Outcome out = Call(WithLine(LinkWorkFile({{.sent = 100, .time = "02:00"},
                                            {.time = "-1:00"}}),
                              kLinkLines, 1, 8, "-50"),
                     On({KAVMIR_LINK_HISTOGRAM_DOTTED}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead +
                            CrLf({Row(kLabel, Traffic(56), Time(56)),
                                  Row(kLabel, Traffic(0, "∙"), Time(0, "∙"))}) +
                            kFoot);

  // A total of 0 bytes divides as 1: a share of 10000 % is 2800 characters,
  // and the row stops at 255.
  out = Call(
      WithLine(LinkWorkFile({{.sent = 100}, {}}), kLinkLines, 1, 8, "-100"),
      On({KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead +
                            CrLf({kLabel + " │" + Rep("▒", 255 - 19)}) + kFoot);
}

TEST(LinkHistogramTest, ReportThatCannotBeOpenedIsNotCreated) {
  Outcome out = Call(LinkWorkFile({{}}), On({}), std::nullopt);
  EXPECT_EQ(out.result, KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(out.report, "<missing>");
}

TEST(LinkHistogramTest, MissingWorkFileLeavesTheReportUntouched) {
  Outcome out = Call(std::nullopt, On({}), kOldReportWithEnd);
  EXPECT_EQ(out.result, KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(out.report, kOldReportWithEnd);
}

TEST(LinkHistogramTest, EveryFailingOpenClosesAllAndWritesNothing) {
  // Opens: the report, the work file, the work file again.
  struct Case {
    int fail_open;
    int32_t result;
  } cases[] = {
      {1, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {2, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {3, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
  };
  const std::vector<uint8_t> switches =
      On({KAVMIR_LINK_HISTOGRAM_SPACER, KAVMIR_LINK_HISTOGRAM_DOTTED});
  for (const Case& c : cases) {
    CallFolder folder(LinkWorkFile({{.sent = 5, .time = "00:05"}}),
                      kOldReportWithEnd);
    FakePlatform platform;
    platform.FailNthOpen(c.fail_open);
    EXPECT_EQ(kavmir::MakeLinkHistogram(folder.request(), switches.data()),
              c.result);
    EXPECT_EQ(platform.open_files(), 0) << c.fail_open;
    EXPECT_EQ(folder.Report(), kOldReportWithEnd) << c.fail_open;
  }
}

}  // namespace
}  // namespace kavmir_test
