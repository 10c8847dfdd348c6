// What the game host tells the launcher, one line at a time, through the pipe it finds
// on descriptor 3: that the game started (or why it did not), warnings while it follows
// the game, and the game's end.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The descriptor on which the game host finds its end of the launcher's pipe.
constexpr int kHostChannelFd = 3;

struct HostReport {
  enum Kind { Started, StartFailed, Warning, Ended, Unreadable };
  Kind kind = Unreadable;
  std::string text;     // StartFailed and Warning: the sentence
  int exit_code = 0;    // Ended: the status, or 128 + the signal that ended the game
  bool abnormal = false;  // Ended: a signal ended it
};

// The lines, each ending in "\n". Line breaks inside a text become blanks.
std::string started_line();
std::string start_failed_line(std::string_view text);
std::string warning_line(std::string_view text);
std::string ended_line(int exit_code, bool abnormal);

// One line without its "\n"; anything else than the lines above is Unreadable.
HostReport parse_host_line(std::string_view line);

}  // namespace launcher
