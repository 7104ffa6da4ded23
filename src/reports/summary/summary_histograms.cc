// SPDX-License-Identifier: MIT

#include "reports/summary/summary_histograms.h"

#include "frame/switches.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"

namespace kavmir {
namespace {

// --- Layout constants --------------------------------------------------------

// Block characters, the same in both histograms.
// "█": the whole line (by time), the aborted sessions (by sessions).
inline constexpr std::string_view kWholeBlock = "█"_cp866;
// "░": BBS calls, and the bar of the connection speed.
inline constexpr std::string_view kBbsBlock = "░"_cp866;
inline constexpr std::string_view kIncomingBlock = "▒"_cp866;
inline constexpr std::string_view kOutgoingBlock = "▓"_cp866;

inline constexpr std::string_view kBbsLabel = "           Вызовов BBS │"_cp866;
inline constexpr std::string_view kIncomingLabel =
    "       Входящих сессий │"_cp866;
inline constexpr std::string_view kOutgoingLabel =
    "      Исходящих сессий │"_cp866;
inline constexpr std::string_view kAbortedLabel =
    "     Пpеpванных сессий │"_cp866;

inline constexpr std::string_view kAxisLine = "                       │"_cp866;
inline constexpr std::string_view kScaleCaption =
    "                       0        25%       50%       75%       100%"_cp866;
inline constexpr std::string_view kSpeedHeading =
    "Сpедняя скоpость соединения"_cp866;

// 40 blocks are 100 %.
inline constexpr std::int32_t kFullScaleBlocks = 40;

// --- Lines -------------------------------------------------------------------

// The scale under the bars: a tick every ten columns, the last under the
// fortieth block.
ShortText ScaleLine() {
  ShortText line("                       ├"_cp866);
  for (int group = 0; group < 3; ++group) {
    line.AppendRepeated("─"_cp866, 9).Append("┬"_cp866);
  }
  line.AppendRepeated("─"_cp866, 9).Append("┐"_cp866);
  return line;
}

void WriteScale(TextFile& report) {
  WriteLine(report, ScaleLine().view());
  WriteLine(report, kScaleCaption);
}

// Blocks for a quotient: q x 4000 / 100 rounded half to even, taken in that
// order.
std::int32_t BlockCount(double quotient) {
  // Floating-point order: q x 4000 / 100, as written.
  return RoundHalfEven(quotient * 4000.0 / 100.0);
}

std::size_t CappedBlocks(std::int32_t n) {
  if (n <= 0) return 0;
  return static_cast<std::size_t>(n < kMaxBarBlocks ? n : kMaxBarBlocks);
}

// Minutes of a clock time; a whole of 0 minutes counts as 1.
std::int32_t WholeMinutes(ClockParts clock) {
  std::int32_t minutes = MinutesOf(clock);
  return minutes == 0 ? 1 : minutes;
}

// --- Sections ----------------------------------------------------------------

void WriteTimeHistogram(TextFile& report, const LineTotals& t,
                        std::int32_t period_minutes, const SectionTexts& texts,
                        const Switches<KavmirSummarySwitch>& on) {
  const bool spacer = on.On(KAVMIR_SUMMARY_BAR_SPACER);
  const std::int32_t online_all = WholeMinutes(t.online_all);
  WriteBoxedTitle(report, texts.time_heading);
  WriteLine(report, kAxisLine);
  WriteSummaryBar(report,
                  {texts.whole_line_label, kWholeBlock, MinutesOf(t.online_all),
                   period_minutes, t.session_count},
                  spacer);
  if (texts.has_bbs_bars && on.On(KAVMIR_SUMMARY_BBS_ROW)) {
    WriteSummaryBar(report,
                    {kBbsLabel, kBbsBlock, MinutesOf(t.online_bbs), online_all,
                     t.bbs_count},
                    spacer);
  }
  if (on.On(KAVMIR_SUMMARY_INCOMING_ROW)) {
    WriteSummaryBar(
        report,
        {kIncomingLabel, kIncomingBlock,
         MinutesOf(t.OnlineIncomingWithoutBbs()), online_all, t.incoming_count},
        spacer);
  }
  if (on.On(KAVMIR_SUMMARY_OUTGOING_ROW)) {
    // Present whenever some session is neither incoming nor aborted.
    const std::int32_t presence = t.other_count;
    WriteSummaryBar(report,
                    {kOutgoingLabel, kOutgoingBlock,
                     MinutesOf(t.online_outgoing), online_all, presence},
                    spacer);
  }
  WriteScale(report);
}

void WriteSessionsHistogram(TextFile& report, const LineTotals& t,
                            const SectionTexts& texts,
                            const Switches<KavmirSummarySwitch>& on) {
  const bool spacer = on.On(KAVMIR_SUMMARY_BAR_SPACER);
  const std::int32_t sessions = t.session_count == 0 ? 1 : t.session_count;
  auto bar = [&](std::string_view label, std::string_view block,
                 std::int32_t count) {
    WriteSummaryBar(report, {label, block, count, sessions, count}, spacer);
  };
  WriteBoxedTitle(report, texts.sessions_heading);
  WriteLine(report, kAxisLine);
  if (on.On(KAVMIR_SUMMARY_ABORTED_ROW)) {
    bar(kAbortedLabel, kWholeBlock, t.aborted_count);
  }
  if (texts.has_bbs_bars && on.On(KAVMIR_SUMMARY_BBS_ROW)) {
    bar(kBbsLabel, kBbsBlock, t.bbs_count);
  }
  if (on.On(KAVMIR_SUMMARY_INCOMING_ROW)) {
    bar(kIncomingLabel, kIncomingBlock, t.IncomingWithoutBbs());
  }
  if (on.On(KAVMIR_SUMMARY_OUTGOING_ROW)) {
    bar(kOutgoingLabel, kOutgoingBlock, t.outgoing_count);
  }
  WriteScale(report);
}

void WriteSpeedSection(TextFile& report, const LineTotals& t,
                       const ShortText& nominal_speed) {
  // A lone carriage return ends up in front of the line end here: the
  // section is known to start with 0x0D 0x0D 0x0A.
  report.WriteText("\r");
  report.WriteLineEnd();
  WriteBoxedTitle(report, kSpeedHeading);
  WriteLine(report, SpeedLine(t, nominal_speed).view());
}

}  // namespace

ShortText SummaryBarText(const SummaryBar& bar) {
  const double quotient =
      static_cast<double>(bar.part) / static_cast<double>(bar.whole);
  const std::int32_t n = BlockCount(quotient);
  ShortText text;
  if (n == 0 && bar.presence != 0) text.Append(bar.block);
  text.AppendRepeated(bar.block, CappedBlocks(n));
  text.Append(' ');
  text.Append(FormatFixed(quotient * 100.0, 6, 2).view()).Append('%');
  return text;
}

void WriteSummaryBar(TextFile& report, const SummaryBar& bar, bool spacer) {
  report.WriteText(bar.label);
  WriteLine(report, SummaryBarText(bar).view());
  if (spacer) WriteLine(report, kAxisLine);
}

ShortText SpeedLine(const LineTotals& t, const ShortText& nominal_speed) {
  const std::int32_t sessions = t.session_count == 0 ? 1 : t.session_count;
  const double mean =
      static_cast<double>(t.speed_sum) / static_cast<double>(sessions);
  ShortText line = FormatFixed(mean, 5, 2);
  line.Append("bps");
  // The share and the bar need a nominal speed to measure against. When the
  // text is empty, not a number, 0 or negative there is none: the line
  // holds the mean speed alone, with no share, no bar and no nominal text.
  const std::int32_t nominal = TextToInteger(nominal_speed.view()).value;
  if (nominal <= 0) return line;

  // Floating-point order: mean / N, then x 100 for the share and x 4000 /
  // 100 for the bar.
  const double quotient = mean / static_cast<double>(nominal);
  const std::int32_t n = BlockCount(quotient);
  line.Append(", ");
  line.Append(FormatFixed(quotient * 100.0, 3, 2).view());
  line.Append("%    0[");
  line.AppendRepeated(kBbsBlock, CappedBlocks(n));
  if (n < kFullScaleBlocks) {
    line.AppendRepeated(
        ' ', static_cast<std::size_t>(kFullScaleBlocks) - CappedBlocks(n));
  }
  line.Append("] ").Append(nominal_speed.view());
  return line;
}

void WriteSummarySections(TextFile& report, const LineTotals& totals,
                          std::int32_t period_minutes,
                          const SectionTexts& texts,
                          const Switches<KavmirSummarySwitch>& on,
                          const ShortText& nominal_speed) {
  if (on.On(KAVMIR_SUMMARY_TIME_HISTOGRAM)) {
    WriteTimeHistogram(report, totals, period_minutes, texts, on);
  }
  if (on.On(KAVMIR_SUMMARY_SESSIONS_HISTOGRAM)) {
    WriteSessionsHistogram(report, totals, texts, on);
  }
  if (texts.has_speed_section && on.On(KAVMIR_SUMMARY_SPEED_SECTION)) {
    WriteSpeedSection(report, totals, nominal_speed);
  }
}

}  // namespace kavmir
