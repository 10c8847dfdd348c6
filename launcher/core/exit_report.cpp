/*
 * Builds the message shown when a game ends. game_exit_report reads only the end of the log and
 * writes a crash paragraph, or a could-not-run paragraph for a nonzero exit. It names a crash or
 * hang report only when that file's last-write time is recent against the game's start. Each
 * "[unseen] " line of the log's end is then added as its own paragraph. Times are compared as
 * counts of 100-nanosecond ticks on the file clock, so start_time should come from file_time_now.
 */
#include "launcher/core/exit_report.h"

#include <chrono>
#include <system_error>

#include "launcher/userdata/game_logs.h"
#include "os/utf8.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// For example, a report written 1.5 s before the start (start minus 15,000,000 ticks) still
// counts, and one written 3 s before does not.
constexpr std::int64_t kFreshReportTicks = 20'000'000;  // 2 seconds
constexpr std::string_view kUnseen = "[unseen] ";
constexpr std::string_view kNeverLastLine[] = {"[varnok] status", "[varnok] timeout", "[unseen]", "[crash]"};

// The report file at user/name when it was written for this run of the game.
std::string fresh_report(const fs::path& user, const char* name, std::int64_t start_time) {
  const fs::path file = user / name;
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(file, ec);
  // A missing file or an unreadable time gives "", which the callers treat as no report.
  if (ec || file_time_ticks(written) + kFreshReportTicks < start_time) return "";
  return os::utf8(file);
}

// Paragraphs are separated by one blank line, and the first gets no separator in front of it.
void append(std::string* message, const std::string& paragraph) {
  if (!message->empty()) *message += "\n\n";
  *message += paragraph;
}

}  // namespace

std::int64_t file_time_ticks(fs::file_time_type time) {
  return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
}

std::int64_t file_time_now() { return file_time_ticks(fs::file_time_type::clock::now()); }

ExitReport game_exit_report(const std::string& title, int exit_code, bool abnormal, const fs::path& log,
                            const fs::path& user, std::int64_t start_time) {
  const std::string tail = read_file_tail(log, kExitReportLogTail);
  std::string message;
  // Exit code 3 is the game's own word for a crash it caught.
  if (!abnormal && exit_code != 3) {
    if (exit_code != 0) {
      const std::string line = last_log_line(tail);
      append(&message, title + " could not run." + (line.empty() ? "" : " " + line));
    }
    const std::string hang = fresh_report(user, "hang-report.txt", start_time);
    if (!hang.empty())
      append(&message, title + " stopped responding for a while. What it was doing is in " + hang +
                           ": please attach it to a bug report.");
  } else {
    const std::string crash = fresh_report(user, "crash-report.txt", start_time);
    append(&message, title + " crashed." +
                         (crash.empty() ? "" : " What went wrong is in " + crash + ": please attach it to a bug report."));
  }
  // A line that is only "[unseen] " is skipped, because the size check requires text after the
  // prefix.
  for (const std::string& line : split_lines(tail))
    if (line.size() > kUnseen.size() && line.starts_with(kUnseen)) append(&message, line.substr(kUnseen.size()));
  return ExitReport{!message.empty(), message};
}

std::string last_log_line(const std::string& text) {
  const std::vector<std::string> lines = split_lines(text);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    // Walking back from the end, blank lines and lines starting with a tab or space are passed
    // over.
    if (line->empty() || line->front() == '\t' || line->front() == ' ') continue;
    bool routine = false;
    for (std::string_view prefix : kNeverLastLine) routine = routine || line->starts_with(prefix);
    if (!routine) return *line;
  }
  return "";
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::size_t length = end - begin;
    // For example, "a\r\nb\n" yields "a" and "b". The final newline starts no empty line, because
    // begin then equals text.size().
    if (length > 0 && text[end - 1] == '\r') --length;
    lines.emplace_back(text, begin, length);
    begin = next;
  }
  return lines;
}

}  // namespace launcher
