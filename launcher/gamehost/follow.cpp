#include "launcher/gamehost/follow.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace launcher {
namespace {

// Looks again at what every child runs now; an ended child keeps what was seen of it.
void look_at_children(const std::optional<FileIdentity>& program, pid_t game, std::map<pid_t, bool>* followed) {
  for (const pid_t child : children_of_this_process()) {
    const std::optional<FileIdentity> runs = program_identity(child);
    if (runs) (*followed)[child] = child == game || (program && *runs == *program);
    else followed->try_emplace(child, child == game);
  }
}

}  // namespace

GameEnd follow_game(pid_t game, std::optional<FileIdentity> program, const std::function<void(const std::string&)>& warn) {
  std::map<pid_t, bool> followed{{game, true}};
  GameEnd end;
  for (;;) {
    // Which child has ended, leaving it unwaited: its orphans are this process's
    // children already, and still show what they run.
    siginfo_t ended{};
    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      if (errno != ECHILD) warn(std::string("cannot wait for the game's processes (") + std::strerror(errno) + ")");
      return end;
    }
    look_at_children(program, game, &followed);
    siginfo_t status{};
    while (::waitid(P_PID, static_cast<id_t>(ended.si_pid), &status, WEXITED) != 0) {
      if (errno == EINTR) continue;
      warn(std::string("cannot wait for process ") + std::to_string(ended.si_pid) + " (" + std::strerror(errno) + ")");
      return end;
    }
    const auto it = followed.find(status.si_pid);
    if (it == followed.end()) continue;
    if (it->second) {
      end.known = true;
      end.abnormal = status.si_code != CLD_EXITED;
      end.exit_code = end.abnormal ? 128 + status.si_status : status.si_status;
    }
    followed.erase(it);
  }
}

}  // namespace launcher
