// What the user is told when a game has ended, from its end, its log and its report
// files; every case with LF and with CR LF line ends.
#include <gtest/gtest.h>

#include <optional>

#include "launcher/core/exit_report.h"
#include "support/temp_dir.h"

using launcher::game_exit_report;
using testing_support::write_text;
namespace fs = std::filesystem;

namespace {

// Searching on from after the inserted text keeps a replacement that contains from, as "\n" to
// "\r\n" does, from being replaced again and again.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Lines of x, n bytes in all, the last one ending with its line end.
std::string filler(std::size_t n, const std::string& line_end) {
  std::string text(n, 'x');
  // Puts a line end at the end of each 64-byte block; with CR LF the CR takes byte 62, so lines
  // stay 64 bytes in all.
  for (std::size_t end = 63; end < n; end += 64) text.replace(end + 1 - line_end.size(), line_end.size(), line_end);
  // The last bytes always become a line end, even when n is no multiple of 64.
  text.replace(n - line_end.size(), line_end.size(), line_end);
  return text;
}

// A log of 1 MiB whose last 262144 bytes begin inside a "[unseen] " line, one byte after
// its "[": that line, and an earlier one, lie outside what is read.
std::string long_log(const std::string& line_end) {
  const std::size_t size = 1u << 20;
  const std::string early = replace_all("[unseen] early\n", "\n", line_end);
  const std::string cut = replace_all("[unseen] at the edge\n", "\n", line_end);
  const std::string last = replace_all("[unseen] inside\nThe last word\n[varnok] status bye\n", "\n", line_end);
  // after_cut makes after_cut + last + cut equal kExitReportLogTail + 1, so the last
  // kExitReportLogTail bytes start one byte into cut, right after its "["; the first filler takes
  // whatever is left of 1 MiB.
  const std::size_t after_cut = launcher::kExitReportLogTail + 1 - cut.size() - last.size();
  return early + filler(size - early.size() - cut.size() - after_cut - last.size(), line_end) + cut +
         filler(after_cut, line_end) + last;
}

struct Case {
  const char* name;
  int exit_code;
  bool abnormal;
  std::string log;                         // "\n" line ends; "-" for no log file
  std::optional<int> crash_age, hang_age;  // seconds the report was written before the start
  std::string expected;                    // {crash} and {hang} stand for the reports' paths
  std::string (*make_log)(const std::string& line_end) = nullptr;  // instead of log
};

// Shows only the case's name when gtest prints a parameter.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string kHang = "Fake stopped responding for a while. What it was doing is in {hang}: please attach it to a bug report.";

// A report at most 2 s older than the start counts, while one 3 s older does not. Exit code 1
// reads as "could not run", and 3 reads as a crash that hides a fresh hang report. The last
// meaningful line skips blank, indented and the tagged lines shown. Lines beginning "[unseen] " go
// to the user one per line; an empty one becomes a blank line, and a final one without a line end
// still counts.
const Case kCases[] = {
    {"clean end", 0, false, "[varnok] status started\nplaying\n", {}, {}, ""},
    {"clean end without a log", 0, false, "-", {}, {}, ""},
    {"clean end, stale reports", 0, false, "", 3, 3, ""},
    {"clean end after a hang", 0, false, "", {}, 1, kHang},
    {"hang report written at the start", 0, false, "", {}, 0, kHang},
    {"could not run, empty log", 1, false, "", {}, {}, "Fake could not run."},
    {"could not run, last meaningful line", 1, false,
     "first\nNo disc image found\n\tat somewhere\n  indented\n\n[crash] x\n[unseen]\n[varnok] timeout 5\n[varnok] status ended\n",
     {}, {}, "Fake could not run. No disc image found"},
    {"could not run, then hung", 1, false, "Broken\n", {}, 1, "Fake could not run. Broken\n\n" + kHang},
    {"exit code 3 is a crash", 3, false, "Some line\n", {}, 1, "Fake crashed."},
    {"signal with a fresh crash report", 139, true, "", 1, {},
     "Fake crashed. What went wrong is in {crash}: please attach it to a bug report."},
    {"abnormal code 0, crash report 2 s before", 0, true, "", 2, {},
     "Fake crashed. What went wrong is in {crash}: please attach it to a bug report."},
    {"crash report from an earlier run", 139, true, "", 3, {}, "Fake crashed."},
    {"lines for the user", 0, false, "[unseen] Y\n[unseen] \nx [unseen] no\n[unseen] Z", {}, {}, "Y\n\nZ"},
    {"lines for the user after a crash", 3, false, "[unseen] Saved your game\n", {}, {},
     "Fake crashed.\n\nSaved your game"},
    {"only the tail of a long log", 1, false, "", {}, {}, "Fake could not run. The last word\n\ninside", long_log},
};

class ExitReport : public testing::TestWithParam<Case> {};

TEST_P(ExitReport, SaysWhatTheUserMustKnow) {
  const Case& c = GetParam();
  // Each line end gets a fresh directory, so no file from the LF run reaches the CR LF run.
  for (const std::string line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(line_end == "\n" ? "LF" : "CR LF");
    testing_support::TempDir dir;
    const fs::path user = dir / "user";
    const fs::path log = user / "logs" / "FAKE01.log";
    fs::create_directories(user);
    if (c.make_log) write_text(log, c.make_log(line_end));
    else if (c.log != "-") write_text(log, replace_all(c.log, "\n", line_end));
    // Report ages are set against this time, and the same time is passed in ticks, so a report
    // written 0 s before still counts as this run's.
    const fs::file_time_type start = fs::file_time_type::clock::now();
    for (const auto& [name, age] : {std::pair{"crash-report.txt", c.crash_age}, std::pair{"hang-report.txt", c.hang_age}}) {
      if (!age) continue;
      write_text(user / name, "report\n");
      fs::last_write_time(user / name, start - std::chrono::seconds(*age));
    }
    const std::string expected = replace_all(replace_all(c.expected, "{crash}", (user / "crash-report.txt").string()),
                                             "{hang}", (user / "hang-report.txt").string());

    const launcher::ExitReport report =
        game_exit_report("Fake", c.exit_code, c.abnormal, log, user, launcher::file_time_ticks(start));
    EXPECT_EQ(report.message, expected);
    // The report is shown exactly when there is a message.
    EXPECT_EQ(report.show, !expected.empty());
  }
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// becomes "_".
INSTANTIATE_TEST_SUITE_P(Ends, ExitReport, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// Checks long_log itself: it is 1 MiB in all, and the tail that is read begins right after the "["
// of the cut line.
TEST(ExitReportLog, TheLongLogIsCutInsideALineForUsers) {
  for (const std::string line_end : {"\n", "\r\n"}) {
    const std::string log = long_log(line_end);
    EXPECT_EQ(log.size(), 1u << 20);
    EXPECT_EQ(log.substr(log.size() - launcher::kExitReportLogTail, 10), "unseen] at");
  }
}

TEST(LogLines, SplitAndLastMeaningfulLine) {
  using V = std::vector<std::string>;
  // A final line end adds no empty line. A CR is dropped only before LF or at the very end, so
  // "a\r\r\n" keeps one CR. Leading empty lines stay.
  EXPECT_EQ(launcher::split_lines(""), V{});
  EXPECT_EQ(launcher::split_lines("a\n"), V{"a"});
  EXPECT_EQ(launcher::split_lines("a\r\n\r\nb\r"), (V{"a", "", "b"}));
  EXPECT_EQ(launcher::split_lines("a\r\r\nb"), (V{"a\r", "b"}));
  EXPECT_EQ(launcher::split_lines("\n\nc"), (V{"", "", "c"}));
  // Status lines, a "[crash]" line and whitespace-only lines leave nothing, even a status line
  // without a line end, while a "[varnok]" line that is not a status line is kept.
  EXPECT_EQ(launcher::last_log_line("[varnok] statusline\n[crash]\n \n\t\n"), "");
  EXPECT_EQ(launcher::last_log_line("real\n[varnok] status"), "real");
  EXPECT_EQ(launcher::last_log_line("[varnok] other\n"), "[varnok] other");
}

}  // namespace
