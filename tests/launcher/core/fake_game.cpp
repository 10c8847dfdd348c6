// A stand-in for a built game.
//
// Run with "--version" it answers with the version written in the file beside it
// (<program>.version), so a test can make it current or out of date, and counts the
// questions in <program>.runs.
//
// Run with "--user-dir DIR" it behaves as the control file DIR/fake-game.txt says; each
// line is "<role> <command> [argument]" and a process runs the lines of its role in order:
//
//   role      game (the program as started), copy (a copy it started of itself), helper
//             (the helper program, another file built from this source)
//   lock ID          takes the lock on .lock-ID the way built games do
//   print TEXT       prints a line on standard output
//   report KIND      writes KIND-report.txt (crash or hang) into the user folder
//   relaunch         starts a copy of this program with the same arguments
//   helper PATH      starts the helper program at PATH
//   wait-file NAME   waits until the file NAME exists in the user folder
//   wait-parent-gone waits until the process that started this one is gone for good
//   wait-child-ended waits until a process this one started has ended, without
//                    waiting for it: it stays behind, ended, until this one ends
//   touch NAME       creates the file NAME in the user folder
//   segv             ends by SIGSEGV
//   exit CODE        ends with CODE (after the last line: 0)
//
// Before anything else each process writes record-<role>.txt into the user folder (its
// arguments, working folder, parent process, whether it leads its process group,
// VARNOK_LAUNCHER and the descriptors it was given) and adds "<pid> <start time>" to
// processes.txt.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/user_lock.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

#ifdef FAKE_GAME_HELPER
const std::string kRole = "helper";
#else
const std::string kRole = std::getenv("FAKE_GAME_ROLE") ? std::getenv("FAKE_GAME_ROLE") : "game";
#endif

constexpr auto kPoll = std::chrono::milliseconds(2);

// The descriptors this process was given, before it opens any of its own.
std::vector<std::string> open_descriptors() {
  std::vector<std::string> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == ::dirfd(dir)) continue;
    char target[4096] = {};
    const ssize_t n = ::readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target - 1);
    found.push_back(std::string(entry->d_name) + " " + (n > 0 ? std::string(target, n) : "?"));
  }
  ::closedir(dir);
  return found;
}

std::string start_time() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 20; ++i) fields >> field;  // the 22nd field of the whole line
  return field;
}

// Passes on the standard streams only, as a careful game does.
void spawn(const std::string& program, char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "fake game: cannot start %s\n", program.c_str());
    std::exit(99);
  }
}

// A test that failed halfway removes its folders without letting its game go on: a
// process that waits for a file in a user folder that is gone ends.
void wait_for_file(const std::string& user, const std::string& name) {
  while (!fs::exists(user + "/" + name)) {
    if (!fs::exists(user)) std::exit(97);
    std::this_thread::sleep_for(kPoll);
  }
}

int answer_version() {
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  std::ofstream(program + ".runs", std::ios::app) << "--version\n";
  std::string version;
  std::ifstream(program + ".version") >> version;
  std::printf("Varnok %s: Tarnello test build\n", version.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return answer_version();
  const std::vector<std::string> descriptors = open_descriptors();
  const pid_t parent = ::getppid();
  // The process that started this one; a copy or a helper is told, since its starter
  // may be gone (and it adopted by another) before it gets here.
  const char* told = std::getenv("FAKE_GAME_STARTER");
  const pid_t starter = told ? std::atoi(told) : parent;
  ::setenv("FAKE_GAME_STARTER", std::to_string(::getpid()).c_str(), 1);
  std::string user;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--user-dir") == 0) user = argv[i + 1];
  if (user.empty()) return 0;

  {
    std::ofstream record(user + "/record-" + kRole + ".txt");
    for (int i = 1; i < argc; ++i) record << "arg " << argv[i] << "\n";
    record << "cwd " << fs::current_path().string() << "\n";
    record << "parent " << parent << "\n";
    record << "group-leader " << (::getpgrp() == ::getpid() ? "yes" : "no") << "\n";
    const char* marked = std::getenv("VARNOK_LAUNCHER");
    record << "env " << (marked ? marked : "(unset)") << "\n";
    for (const std::string& descriptor : descriptors) record << "fd " << descriptor << "\n";
    std::ofstream(user + "/processes.txt", std::ios::app) << ::getpid() << " " << start_time() << "\n";
  }

  std::ifstream control(user + "/fake-game.txt");
  for (std::string line; std::getline(control, line);) {
    std::istringstream words(line);
    std::string role, command, argument;
    words >> role >> command;
    std::getline(words >> std::ws, argument);
    if (role != kRole) continue;
    if (command == "lock") {
      if (!app::lock_user_dir(user, argument)) return 98;
    } else if (command == "print") {
      std::printf("%s\n", argument.c_str());
      std::fflush(stdout);
    } else if (command == "report") {
      std::ofstream(user + "/" + argument + "-report.txt") << argument << " report\n";
    } else if (command == "relaunch") {
      ::setenv("FAKE_GAME_ROLE", "copy", 1);
      spawn(fs::read_symlink("/proc/self/exe").string(), argv);
      ::setenv("FAKE_GAME_ROLE", kRole.c_str(), 1);
    } else if (command == "helper") {
      std::string user_arg = user;
      char user_flag[] = "--user-dir";
      char* helper_argv[] = {argument.data(), user_flag, user_arg.data(), nullptr};
      spawn(argument, helper_argv);
    } else if (command == "wait-file") {
      wait_for_file(user, argument);
    } else if (command == "wait-parent-gone") {
      // Gone for good: waited for by whoever adopted it, not only ended.
      while (::kill(starter, 0) == 0) std::this_thread::sleep_for(kPoll);
    } else if (command == "wait-child-ended") {
      siginfo_t ended{};
      while (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
      }
    } else if (command == "touch") {
      std::ofstream(user + "/" + argument) << "";
    } else if (command == "segv") {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      std::fflush(stdout);
      ::signal(SIGSEGV, SIG_DFL);
      ::raise(SIGSEGV);
    } else if (command == "exit") {
      return std::atoi(argument.c_str());
    }
  }
  return 0;
}
