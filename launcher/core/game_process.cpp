#include "launcher/core/game_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <optional>

#include "launcher/gamehost/fresh_spawn.h"
#include "launcher/gamehost/host_channel.h"

extern char** environ;

namespace fs = std::filesystem;

namespace launcher {
namespace {

constexpr const char* kHostName = "varnok-game-host";

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

std::string with_reason(const std::string& text, int code) { return text + " (" + std::strerror(code) + ")"; }

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A descriptor moved above the standard ones and the host's pipe (3), so that handing
// them to the host never overwrites one with the other, even in a launcher whose own
// standard streams were closed.
int above_standard(int fd) {
  if (fd > kHostChannelFd) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kHostChannelFd + 1);
  ::close(fd);
  return moved;
}

// The host gets the log as standard output and error, nothing as standard input, its
// end of the pipe as descriptor 3 and nothing else of ours, whatever other threads open
// meanwhile. It runs in a process group of its own, so that a terminal's Ctrl+C meant
// for the launcher does not reach it, and with every signal as a fresh program expects it.
int spawn_host(const fs::path& host, const std::vector<std::string>& host_args, int log, int channel, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log, 1);
  posix_spawn_file_actions_adddup2(&actions, log, 2);
  posix_spawn_file_actions_adddup2(&actions, channel, kHostChannelFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kHostChannelFd + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  set_fresh_group_attributes(&attributes);
  std::vector<char*> argv;
  argv.reserve(host_args.size() + 1);
  for (const std::string& arg : host_args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int rc = ::posix_spawn(pid, host.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

fs::path game_host_beside_program() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path() / kHostName;
}

GameProcess::GameProcess(fs::path host) : host_(std::move(host)) {}

GameProcess::~GameProcess() {
  if (channel_ >= 0) ::close(channel_);
}

bool GameProcess::start(const fs::path& exe, const std::vector<std::string>& args, const fs::path& log,
                        std::string* error) {
  int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (log_fd < 0) return fail(error, with_reason("cannot write " + log.string(), errno));
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    const int code = errno;
    ::close(log_fd);
    return fail(error, with_reason("cannot create a job object", code));
  }
  log_fd = above_standard(log_fd);
  const int write_end = above_standard(ends[1]);
  channel_ = ends[0];

  // The host's arguments: the game's working folder (the one that holds it), the
  // game, then the game's arguments.
  std::vector<std::string> host_args{host_.string(), exe.parent_path().string(), exe.string()};
  host_args.insert(host_args.end(), args.begin(), args.end());
  pid_t pid = -1;
  const int rc = log_fd < 0 || write_end < 0 ? EMFILE : spawn_host(host_, host_args, log_fd, write_end, &pid);
  // Only the host holds the write end now: the pipe ends when the host does.
  if (log_fd >= 0) ::close(log_fd);
  if (write_end >= 0) ::close(write_end);
  if (rc != 0) return fail(error, "cannot create a job object: " + with_reason("cannot start " + host_.string(), rc));
  host_pid_ = pid;

  std::string line;
  if (!read_line(&line))
    return fail(error, "cannot follow the game: the game host ended without an answer (" + reap_host() + ")");
  const HostReport report = parse_host_line(line);
  if (report.kind == HostReport::Started) return true;
  reap_host();
  if (report.kind == HostReport::StartFailed) return fail(error, report.text);
  return fail(error, "cannot follow the game: the game host answered \"" + line + "\"");
}

GameProcess::ExitStatus GameProcess::wait() {
  std::optional<ExitStatus> end;
  std::string line;
  while (read_line(&line)) {
    const HostReport report = parse_host_line(line);
    if (report.kind == HostReport::Ended) end = ExitStatus{report.exit_code, report.abnormal};
    else if (report.kind == HostReport::Warning) qWarning("game wait: %s", report.text.c_str());
    else qWarning("game wait: the game host said \"%s\"", line.c_str());
  }
  const std::string host_end = reap_host();
  if (end) return *end;
  // Nothing says how the game ended (the host was stopped, say): never a clean end.
  qWarning("game wait: the game's end is unknown: the game host stopped (%s) before it could tell", host_end.c_str());
  return ExitStatus{-1, true};
}

bool GameProcess::read_line(std::string* line) {
  for (;;) {
    const std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line->assign(buffered_, 0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    char chunk[512];
    const ssize_t n = ::read(channel_, chunk, sizeof chunk);
    if (n > 0) {
      buffered_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return false;
    } else if (errno != EINTR) {  // a signal handled on this thread: read on
      qWarning("game wait: cannot read what the game host reports (%s)", std::strerror(errno));
      return false;
    }
  }
}

std::string GameProcess::reap_host() {
  if (host_pid_ <= 0) return "not started";
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(host_pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  const pid_t pid = host_pid_;
  host_pid_ = -1;
  if (done < 0) {
    const std::string text = with_reason("cannot wait for the game host " + std::to_string(pid), errno);
    qWarning("game wait: %s", text.c_str());
    return text;
  }
  return status_text(status);
}

}  // namespace launcher
