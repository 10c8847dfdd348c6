// varnok-game-host <working folder> <program> [argument...]
//
// The launcher starts this small program for every game it plays, with the game's log
// on standard output and standard error, nothing on standard input and its end of a pipe
// on descriptor 3. It becomes the subreaper of the game's tree, starts the game as the
// leader of a process group of its own (in the working folder, with only descriptors 0
// to 2), tells the launcher "started" or why not, waits until the game and everything it
// started have ended, and then tells the launcher how the game ended. The launcher itself
// waits only for this program, never for processes it did not start.
//
// The host outlives a launcher that has closed: writes to a pipe without a reader fail
// quietly, and the game goes on.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/gamehost/follow.h"
#include "launcher/gamehost/fresh_spawn.h"
#include "launcher/gamehost/host_channel.h"
#include "launcher/gamehost/process_tree.h"

extern char** environ;

namespace {

void tell_launcher(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(launcher::kHostChannelFd, line.data() + done, line.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR) return;  // the launcher has gone: the game goes on
  }
}

std::string with_reason(const std::string& text, int code) { return text + " (" + std::strerror(code) + ")"; }

// Starts the game as the leader of its own process group, with the host's standard
// streams only and every signal as a fresh program expects it.
int start_game(const std::string& folder, const std::vector<char*>& argv, pid_t* game) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  launcher::set_fresh_group_attributes(&attributes);
  const int rc = ::posix_spawn(game, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc < 3) {
    tell_launcher(launcher::start_failed_line("usage: varnok-game-host <working folder> <program> [argument...]"));
    return 2;
  }
  // Orphans of the game's tree come to this process instead of the system's first one.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    tell_launcher(launcher::start_failed_line(with_reason("cannot watch the job", errno)));
    return 1;
  }
  const std::string folder = argv[1];
  std::vector<char*> game_argv(argv + 2, argv + argc);
  game_argv.push_back(nullptr);
  pid_t game = 0;
  if (const int rc = start_game(folder, game_argv, &game); rc != 0) {
    tell_launcher(launcher::start_failed_line(with_reason(std::string("cannot start ") + argv[2], rc)));
    return 1;
  }
  // Copies of the game are known by the program file the game runs. When the game has
  // ended already it names none any more, and the file it was started from stands in.
  std::optional<launcher::FileIdentity> program = launcher::program_identity(game);
  if (!program) program = launcher::file_identity(folder.empty() || argv[2][0] == '/' ? argv[2] : folder + "/" + argv[2]);
  tell_launcher(launcher::started_line());

  const launcher::GameEnd end = launcher::follow_game(
      game, program, [](const std::string& text) { tell_launcher(launcher::warning_line(text)); });
  if (end.known) tell_launcher(launcher::ended_line(end.exit_code, end.abnormal));
  return 0;
}
