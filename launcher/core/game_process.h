// One started game, followed to its end. The game runs under the game host, a small
// program of ours beside the launcher (varnok-game-host) that the launcher starts for
// each game: the host starts the game as the leader of its own process group, adopts
// and waits for every process of the game's tree, and reports through a pipe. The
// launcher waits only for the host, never for a process it did not start.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// Where the launcher looks for the game host: beside its own program.
std::filesystem::path game_host_beside_program();

class GameProcess {
 public:
  struct ExitStatus {
    int exit_code = 0;      // the status, or 128 + the signal that ended the game
    bool abnormal = false;  // a signal ended it, or its end could not be followed
  };

  explicit GameProcess(std::filesystem::path host = game_host_beside_program());
  // Never stops the game; only lets go of the pipe.
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Starts `exe` with `args` in the folder that holds it, with standard output and
  // standard error going to `log` (emptied first), standard input empty, no other
  // descriptor of ours and the launcher's environment. Returns once the game runs; on
  // failure `error` says why ("cannot write <log> (...)", "cannot start <exe> (...)",
  // ...). Call once.
  bool start(const std::filesystem::path& exe, const std::vector<std::string>& args, const std::filesystem::path& log,
             std::string* error);

  // Blocks until the game and every process it started have ended, and returns the end
  // of the game, or of its last copy when it started itself again. A wait that breaks
  // never passes for a clean end: it logs "game wait: ..." and reports an abnormal end.
  // Call once, after a successful start.
  ExitStatus wait();

 private:
  // Reads the host's next line (without its "\n"); false at the pipe's end.
  bool read_line(std::string* line);
  // Waits for the host itself; its status as text for a warning.
  std::string reap_host();

  std::filesystem::path host_;
  pid_t host_pid_ = -1;
  int channel_ = -1;  // read end of the host's pipe
  std::string buffered_;
};

}  // namespace launcher
