/*
 * Child spawns a program with standard input and output on /dev/null and standard error on a pipe
 * whose read end it keeps. It reads that pipe line by line and samples the program's processor
 * time and memory from /proc while it runs. The destructor kills and reaps the program, so the
 * /proc readings only work during Child's lifetime. platform_entry picks the QT_QPA_PLATFORM entry
 * that callers pass as extra environment.
 */
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment) {
  int ends[2];
  // O_CLOEXEC keeps both ends out of the program, except the copy duplicated onto its descriptor
  // 2, so the read end sees end of file once the program exits.
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  std::vector<std::string> environment = extra_environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  std::vector<char*> env_pointers, arg_pointers;
  for (std::string& entry : environment) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);
  std::vector<std::string> args = argv;
  for (std::string& arg : args) arg_pointers.push_back(arg.data());
  arg_pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  // Unlike posix_spawnp, posix_spawn does not search PATH, so argv[0] must be a path.
  if (posix_spawn(&pid_, arg_pointers[0], &actions, nullptr, arg_pointers.data(), env_pointers.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // The parent's write end was closed just above, because reads would otherwise never see end of
  // file.
  err_ = ends[0];
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (err_ >= 0) ::close(err_);
}

bool Child::next_line(std::string* line) {
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      *line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    char chunk[4096];
    const ssize_t n = ::read(err_, chunk, sizeof chunk);
    // End of file or an error ends the stream; a last partial line without a newline stays in
    // buffer_ and is never returned.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

double Child::cpu_seconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The fields after the program's name, which is in parentheses and may hold blanks.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Counting starts at 3 because the text begins at the state field, the third; utime and stime
  // are fields 14 and 15, in clock ticks.
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  // Ticks become seconds through the clock rate; for example, 1500 ticks at 100 per second is 15
  // s.
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

double Child::status_mib(const char* field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  const std::string wanted = std::string(field) + ":";
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, wanted.size(), wanted) == 0) return std::stod(line.substr(wanted.size())) / 1024.0;
  return -1;
}

std::string platform_entry() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return std::string("QT_QPA_PLATFORM=") + chosen;
  return std::getenv("DISPLAY") ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen";
}

}  // namespace bench
