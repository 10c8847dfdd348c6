#include "installer/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace installer {
namespace {

using Clock = std::chrono::steady_clock;

// A stop request is looked at this often while a child runs.
constexpr int kStopPollMs = 50;
// A stopped child gets this long to end on SIGTERM before its group is killed.
constexpr auto kStopGrace = std::chrono::seconds(2);

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_code_of(status);
}

// Ends the child's process group: SIGTERM first, so that a compiler can remove its
// temporary files, then SIGKILL for whatever is left. The child is reaped only after
// that, so its group id cannot have passed to another process meanwhile.
void stop_group(pid_t pid) {
  ::kill(-pid, SIGTERM);
  const Clock::time_point give_up = Clock::now() + kStopGrace;
  while (Clock::now() < give_up) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  wait_for(pid);
}

// Milliseconds left until the deadline, rounded up so that poll never wakes early.
int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Starts the child with the pipe's write end as its standard output and error.
// Every descriptor above 2 is closed in the child, so it inherits nothing else of
// ours, whatever other threads open (and forget to mark close-on-exec) meanwhile.
int spawn(const std::vector<std::string>& argv, const std::string& cwd, int out, bool own_group, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int rc = ::posix_spawnp(pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          std::chrono::milliseconds time_limit, const std::atomic<bool>* stop) {
  ProcessResult result;
  if (argv.empty()) return result;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  const bool limited = time_limit.count() > 0;
  const bool own_group = limited || stop;
  const Clock::time_point deadline = Clock::now() + time_limit;

  pid_t pid = 0;
  const int rc = spawn(argv, cwd, pipe_fds[1], own_group, &pid);
  // Our copy of the write end goes at once, so that the pipe ends when the child
  // and whatever it handed the pipe on to are done.
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    result.output = "cannot start " + argv[0];
    return result;
  }

  enum class End { Finished, TimedOut, Stopped } end = End::Finished;
  auto must_end = [&] {
    if (stop && stop->load()) end = End::Stopped;
    else if (limited && Clock::now() >= deadline) end = End::TimedOut;
    return end != End::Finished;
  };
  // How long to wait for the child before looking at the clock and the stop request again.
  auto wait_ms = [&] {
    int ms = limited ? ms_until(deadline) : -1;
    if (stop) ms = ms < 0 ? kStopPollMs : std::min(ms, kStopPollMs);
    return ms;
  };

  char buffer[4096];
  pollfd readable{pipe_fds[0], POLLIN, 0};
  while (!must_end()) {
    const int ready = ::poll(&readable, 1, wait_ms());
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;
    }
  }

  // The output has ended; a child in a group of its own is still watched until it ends.
  if (own_group && end == End::Finished) {
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        result.exit_code = exit_code_of(status);
        break;
      }
      if ((done < 0 && errno != EINTR) || must_end()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms(), 10)));
    }
  }
  if (end != End::Finished) {
    if (end == End::TimedOut) {
      // The child is not reaped yet, so its process group still exists: this reaches
      // the child and every process it started that stayed in the group.
      ::kill(-pid, SIGKILL);
      wait_for(pid);
    } else {
      stop_group(pid);
    }
    result.exit_code = -1;
    if (!result.output.empty() && result.output.back() != '\n') result.output += '\n';
    result.output += end == End::TimedOut ? argv[0] + " did not finish within " +
                                                std::to_string(time_limit.count()) + " ms and was stopped"
                                          : argv[0] + " was stopped";
  } else if (!own_group) {
    result.exit_code = wait_for(pid);
  }
  ::close(pipe_fds[0]);
  return result;
}

bool run_parallel(const std::vector<std::vector<std::string>>& jobs, unsigned threads,
                  const std::function<bool(std::size_t index, const ProcessResult& result)>& callback,
                  const std::atomic<bool>* stop_now) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ok{true};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  auto worker = [&] {
    while (!stop.load() && !(stop_now && stop_now->load())) {
      const std::size_t index = next.fetch_add(1);
      if (index >= jobs.size()) return;
      const ProcessResult result = run_process(jobs[index], "", std::chrono::milliseconds::zero(), stop_now);
      std::lock_guard<std::mutex> lock(mutex);
      if (result.exit_code != 0) ok.store(false);
      if (!callback(index, result)) stop.store(true);
    }
  };
  std::vector<std::thread> pool;
  const unsigned count = std::max(threads, 1u);
  pool.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // out of threads: the ones that started share the jobs
    }
  }
  if (pool.empty()) worker();
  for (std::thread& thread : pool) thread.join();
  return ok.load() && !stop.load() && next.load() >= jobs.size();
}

}  // namespace installer
