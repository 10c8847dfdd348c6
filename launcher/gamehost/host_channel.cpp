/*
 * Writes and reads the host's report lines. Each writer puts a fixed word in front and flattens
 * the text onto one line. parse_host_line matches those same words and returns Unreadable for
 * anything else, so both sides rely on these constants.
 */
#include "launcher/gamehost/host_channel.h"

#include <charconv>

namespace launcher {
namespace {

constexpr std::string_view kStarted = "started";
constexpr std::string_view kStartFailed = "error ";
constexpr std::string_view kWarning = "warning ";
constexpr std::string_view kEnded = "ended ";

std::string line(std::string_view head, std::string_view text) {
  std::string out(head);
  // A line break inside the text would split one report into two lines on the reader's side.
  for (char c : text) out += c == '\n' || c == '\r' ? ' ' : c;
  out += '\n';
  return out;
}

}  // namespace

std::string started_line() { return line(kStarted, ""); }

std::string start_failed_line(std::string_view text) { return line(kStartFailed, text); }

std::string warning_line(std::string_view text) { return line(kWarning, text); }

std::string ended_line(int exit_code, bool abnormal) {
  // ended_line(139, true) gives "ended 139 1\n".
  return line(kEnded, std::to_string(exit_code) + (abnormal ? " 1" : " 0"));
}

HostReport parse_host_line(std::string_view text) {
  HostReport report;
  if (text == kStarted) {
    report.kind = HostReport::Started;
  } else if (text.starts_with(kStartFailed)) {
    report.kind = HostReport::StartFailed;
    report.text = text.substr(kStartFailed.size());
  } else if (text.starts_with(kWarning)) {
    report.kind = HostReport::Warning;
    report.text = text.substr(kWarning.size());
  } else if (text.starts_with(kEnded)) {
    // "ended <code> <0|1>"
    const std::string_view rest = text.substr(kEnded.size());
    int code = 0;
    // from_chars takes an optional minus sign and digits. The rest must be exactly " 0" or " 1",
    // so "ended 3" or "ended 3 1x" stays Unreadable.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    const std::string_view flag(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    if (error == std::errc() && (flag == " 0" || flag == " 1")) {
      report.kind = HostReport::Ended;
      report.exit_code = code;
      report.abnormal = flag == " 1";
    }
  }
  return report;
}

}  // namespace launcher
