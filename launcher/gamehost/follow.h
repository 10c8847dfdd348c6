// Following a started game to the end of everything it started: the host is the child
// subreaper of the game's tree, so every process the game leaves behind becomes the
// host's child, and the host waits for each of them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "launcher/gamehost/process_tree.h"

namespace launcher {

struct GameEnd {
  bool known = false;     // some followed process ended and was waited for
  int exit_code = 0;      // its status, or 128 + the signal that ended it
  bool abnormal = false;  // a signal ended it
};

// Waits until this process has no child left. The game and every later child that runs
// `program` are followed; the result is the end of the last followed process waited for,
// which is the new copy's when the game started itself again. What the children run is
// looked up while they live (an ended process names no program any more), each time a
// child has ended and before it is waited for: so a copy the game leaves behind is known
// for what it is before the game is waited for. `warn` gets the reasons why following
// stopped early.
GameEnd follow_game(pid_t game, std::optional<FileIdentity> program, const std::function<void(const std::string&)>& warn);

}  // namespace launcher
