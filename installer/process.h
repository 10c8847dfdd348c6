// Running outside programs: one at a time with their output collected, or a list of
// them on a few worker threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace installer {

struct ProcessResult {
  int exit_code = -1;  // -1 when no program was started (or it was stopped at its time limit)
  std::string output;  // standard output and standard error, interleaved as written
};

// Runs argv[0] (a path, or a name looked up on the search path) with the arguments
// unchanged, in `cwd` (the caller's folder when empty), standard input empty, and
// waits for it. The child inherits its standard streams and nothing else of ours.
// A child ended by a signal gives 128 + the signal.
//
// With a non-zero `time_limit` the child runs in a process group of its own; when
// it (or anything it started that still holds its output) is not done in time, the
// whole group is killed and the exit code is -1. Without one there is no limit.
//
// With a `stop` flag the child runs in a group of its own too; once the flag is set,
// the group gets SIGTERM and, two seconds later, SIGKILL for whatever is left, and the
// exit code is -1 with "<program> was stopped" at the end of the output.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          std::chrono::milliseconds time_limit = std::chrono::milliseconds::zero(),
                          const std::atomic<bool>* stop = nullptr);

// Runs every job with run_process (caller's folder, no time limit), at most
// `threads` at once (0 counts as 1), and calls `callback` with each job's index and
// result as the job ends, one call at a time under one lock. When the callback
// returns false no new job starts; running ones finish and are still reported.
// True when every job ran, every exit code was 0 and the callback never said stop.
// Once `stop_now` (may be null) is set, no job starts and the running ones are stopped
// as run_process stops them; they still reach the callback.
bool run_parallel(const std::vector<std::vector<std::string>>& jobs, unsigned threads,
                  const std::function<bool(std::size_t index, const ProcessResult& result)>& callback,
                  const std::atomic<bool>* stop_now = nullptr);

}  // namespace installer
