// What the launcher tells the user when a game it started has ended: from the game's
// end, the tail of its log and the crash or hang report it may have written into the
// user folder. Plain functions, read on the GUI thread once per game end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// Only this much of the end of a game's log is read, however long the game ran.
constexpr std::uint64_t kExitReportLogTail = 262144;

struct ExitReport {
  bool show = false;    // the message is not empty
  std::string message;  // paragraphs joined with "\n\n"
};

// Moments on the clock of file times, in 100-nanosecond ticks: the start of a game is
// compared with the last-write time of its report files.
std::int64_t file_time_ticks(std::filesystem::file_time_type time);
std::int64_t file_time_now();

// `start_time` is the game's start in file time ticks; a report file counts only when
// it was written at most two seconds before it.
ExitReport game_exit_report(const std::string& title, int exit_code, bool abnormal, const std::filesystem::path& log,
                            const std::filesystem::path& user, std::int64_t start_time);

// The last line of a log that says something to a user: not empty, not indented and
// not one of the game's status, timeout, "[unseen]" or "[crash]" lines. "" when none is.
std::string last_log_line(const std::string& text);

// Lines split at "\n", one "\r" before it dropped; no empty last line for a final "\n".
std::vector<std::string> split_lines(const std::string& text);

}  // namespace launcher
