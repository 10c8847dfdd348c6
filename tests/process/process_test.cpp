/*
 * Exercises run_process and run_parallel. run_process starts one program from an argument vector
 * in a given folder and returns its exit code with standard output and error merged into one
 * string. run_parallel hands a list of such jobs to a bounded number of workers and passes each
 * result to a callback. The tests pin exact argument bytes, exit codes (128 plus the signal for a
 * killed child, -1 with a fixed message when nothing starts) and inherited descriptors. They also
 * cover time limits and stop flags that end whole process trees, and how a false callback return
 * or a failed job decides the run's outcome.
 */
#include "installer/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

using installer::ProcessResult;
using installer::run_parallel;
using installer::run_process;
using testing_support::process_gone;
using testing_support::read_text;
using testing_support::TempDir;
using namespace std::chrono_literals;

// sh prints each argument it was given on a line of its own, in brackets.
std::vector<std::string> echo_args(const std::vector<std::string>& args) {
  // The fourth element becomes $0 for the inline script, so only the appended arguments land in
  // $@, and printf repeats its format once per argument.
  std::vector<std::string> argv = {"/bin/sh", "-c", "printf '[%s]\\n' \"$@\"", "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Arguments that break naive quoting: spaces, an empty string, trailing backslashes, embedded
// quotes, a tab, a newline, runs of backslashes, whitespace only, a glob and a variable reference
// a shell would expand, and non-ASCII bytes.
const std::vector<std::string> kAwkwardArgs = {
    "a b", "", "C:\\my dir\\", "C:\\dir\\", "say \"hi\"", "-DNAME=\"text\"", "it's", "tab\there",
    "line\nfeed", "\\\\\"", "  ", "*", "$HOME", "ünï"};

// The text echo_args should produce, e.g. {"a b", ""} gives the two lines [a b] and [].
std::string bracketed(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "]\n";
  return text;
}

TEST(RunProcess, ArgumentsArriveUnchanged) {
  const ProcessResult result = run_process(echo_args(kAwkwardArgs), "");
  EXPECT_EQ(result.exit_code, 0);
  // Exact equality proves no argument was split, joined, unquoted or expanded on the way.
  EXPECT_EQ(result.output, bracketed(kAwkwardArgs));
}

// A child ended by a signal is reported as 128 plus the signal number, so kill -TERM $$ yields 128
// + 15 = 143 with no output.
TEST(RunProcess, ExitCodesAndCombinedOutput) {
  struct Case {
    const char* script;
    int exit_code;
    const char* output;
  } const kCases[] = {
      {"echo out; echo err >&2; echo out2; exit 7", 7, "out\nerr\nout2\n"},
      {"printf x; exit 0", 0, "x"},
      {"kill -TERM $$", 128 + SIGTERM, ""},
      {"kill -KILL $$", 128 + SIGKILL, ""},
      {"cat; echo stdin-ended", 0, "stdin-ended\n"},  // standard input is empty, never the caller's
  };
  // In the first case stderr's line lands between the two stdout lines, which holds only if both
  // streams share one pipe.
  for (const Case& c : kCases) {
    const ProcessResult result = run_process({"/bin/sh", "-c", c.script}, "");
    EXPECT_EQ(result.exit_code, c.exit_code) << c.script;
    EXPECT_EQ(result.output, c.output) << c.script;
  }
}

TEST(RunProcess, RunsInTheGivenFolder) {
  TempDir dir;
  const std::filesystem::path folder = dir / "a folder";
  std::filesystem::create_directories(folder);
  // pwd -P prints the physical directory, so it is compared with the canonical path in case the
  // temporary folder lies behind a symlink.
  EXPECT_EQ(run_process({"pwd", "-P"}, folder.string()).output,
            std::filesystem::canonical(folder).string() + "\n");
  // An empty folder string leaves the child in the caller's working directory.
  EXPECT_EQ(run_process({"pwd", "-P"}, "").output, std::filesystem::current_path().string() + "\n");
  // A folder that does not exist: nothing can run there.
  const ProcessResult missing = run_process({"pwd"}, (dir / "nowhere").string());
  // A folder that cannot be entered counts as a start failure, and the message names the program,
  // not the folder.
  EXPECT_EQ(missing.exit_code, -1);
  EXPECT_EQ(missing.output, "cannot start pwd");
}

TEST(RunProcess, ProgramThatCannotStart) {
  TempDir dir;
  testing_support::write_text(dir / "not-executable", "#!/bin/sh\necho no\n");
  // Three ways to fail before the program runs: a name not found on PATH, an absolute path to
  // nothing, and a plain text file that has a shebang line.
  for (const std::string& program :
       {std::string("varnok-no-such-program"), (dir / "missing").string(), (dir / "not-executable").string()}) {
    const ProcessResult result = run_process({program, "--version"}, "");
    EXPECT_EQ(result.exit_code, -1) << program;
    EXPECT_EQ(result.output, "cannot start " + program);
  }
  // An empty argument vector has no program to start and also gives -1.
  EXPECT_EQ(run_process({}, "").exit_code, -1);
}

TEST(RunProcess, CollectsLargeOutputWithoutStalling) {
  // Three megabytes on stdout and one on stderr exceed a pipe buffer, so the run would hang if
  // output were read only after the child exits; the exact size shows nothing was lost.
  const ProcessResult result =
      run_process({"/bin/sh", "-c", "head -c 3000000 /dev/zero; head -c 1000000 /dev/zero >&2"}, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output.size(), 4000000u);
}

// Children get their standard streams and nothing else: not a descriptor we left
// inheritable, nor the pipes of children that other threads start at the same time.
TEST(RunProcess, ChildInheritsOnlyItsStandardStreams) {
  const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaky, 3);
  // list_fds prints the source of stdin and then each open descriptor, so only /dev/null as stdin
  // and descriptors 0 to 2 pass.
  const std::string expected = "stdin /dev/null\n0\n1\n2\n";
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Six threads each start fifteen children, so pipes made for one child are open while another
  // thread starts its own; any that reaches a child shows up in that child's list.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 15; ++i) {
        const ProcessResult result = run_process({LIST_FDS_PROGRAM}, "");
        if (result.exit_code != 0 || result.output != expected) {
          // Only the first mismatch is printed in full, and the counter below still catches the
          // rest.
          if (wrong++ == 0) ADD_FAILURE() << result.output;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ::close(leaky);
  EXPECT_EQ(wrong.load(), 0);
}

// A shell script for a test, named for the messages.
struct ScriptCase {
  std::string name;
  std::string script;
};

// Starts a grandchild that writes its pid into the file named by $1 and sleeps a minute.
const std::string kGrandchild = "sh -c 'echo $$ > \"$1\"; exec sleep 60' sh \"$1\" & echo started";

TEST(RunProcess, TimeLimitStopsChildAndGrandchild) {
  TempDir dir;
  const std::string pid_file = (dir / "grandchild.pid").string();
  const ScriptCase kCases[] = {
      // ignores everything and never ends, nor does what it started
      {"hangs", kGrandchild + "; wait"},
      // ends at once, but leaves a grandchild holding its output
      {"leaves a grandchild", kGrandchild},
  };
  for (const ScriptCase& c : kCases) {
    // Removes the previous case's pid file so a stale pid is never taken for this run's
    // grandchild.
    std::filesystem::remove(pid_file);
    const auto start = std::chrono::steady_clock::now();
    // The trailing sh becomes $0 and pid_file becomes $1, which kGrandchild passes on to the
    // grandchild.
    const ProcessResult result = run_process({"/bin/sh", "-c", c.script, "sh", pid_file}, "", 500ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exit_code, -1) << c.name;
    // Output gathered before the limit is kept and the message appended. In the second case the
    // outer shell has already exited, yet the run still reaches the limit because the grandchild
    // holds the output pipe open.
    EXPECT_EQ(result.output, "started\n/bin/sh did not finish within 500 ms and was stopped") << c.name;
    EXPECT_LT(took, 30s) << c.name;  // far below the children's 60 s
    const std::string pid_text = read_text(pid_file);
    ASSERT_FALSE(pid_text.empty()) << c.name;
    // The grandchild must be gone too, so the limit ends everything the child started, not just
    // /bin/sh.
    EXPECT_TRUE(process_gone(static_cast<pid_t>(std::stoi(pid_text)))) << c.name;
  }
}

// Waits until the file holds a pid and returns it; 0 when it never does.
pid_t wait_for_pid(const std::filesystem::path& file) {
  // Polls up to 1000 times at 10 ms, about ten seconds; a pid is accepted only with its trailing
  // newline, so a half-written file is not parsed.
  for (int i = 0; i < 1000; ++i) {
    const std::string text = read_text(file);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stoi(text));
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

TEST(RunProcess, AStopRequestEndsTheChildAndEverythingItStarted) {
  TempDir dir;
  const std::string pid_file = (dir / "grandchild.pid").string();
  const ScriptCase kCases[] = {
      {"ends on SIGTERM", kGrandchild + "; wait"},
      // deaf to SIGTERM, and so is what it started: SIGKILL follows
      {"ignores SIGTERM", "trap '' TERM; " + kGrandchild + "; while :; do sleep 1; done"},
  };
  for (const ScriptCase& c : kCases) {
    std::filesystem::remove(pid_file);
    std::atomic<bool> stop{false};
    ProcessResult result;
    const auto start = std::chrono::steady_clock::now();
    // run_process blocks, so it runs on its own thread while this one raises the flag; a zero time
    // limit sets no limit, as the final case below shows.
    std::thread runner([&] { result = run_process({"/bin/sh", "-c", c.script, "sh", pid_file}, "", 0ms, &stop); });
    // Waiting for the pid ensures the grandchild exists before the stop, so the later check that
    // it is gone is meaningful.
    const pid_t grandchild = wait_for_pid(pid_file);
    stop = true;
    runner.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << c.name;
    EXPECT_EQ(result.exit_code, -1) << c.name;
    // A stop yields a different message from a time limit, and output so far is kept in front of
    // it.
    EXPECT_EQ(result.output, "started\n/bin/sh was stopped") << c.name;
    ASSERT_NE(grandchild, 0) << c.name;
    EXPECT_TRUE(process_gone(grandchild)) << c.name;
  }
  // A stop flag that stays clear changes nothing.
  std::atomic<bool> never{false};
  const ProcessResult quick = run_process({"/bin/sh", "-c", "echo done; exit 3"}, "", 0ms, &never);
  EXPECT_EQ(quick.exit_code, 3);
  EXPECT_EQ(quick.output, "done\n");
}

TEST(RunProcess, TimeLimitLeavesQuickChildrenAlone) {
  const ProcessResult result = run_process({"/bin/sh", "-c", "sleep 0.2; echo done; exit 3"}, "", 20s);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.output, "done\n");
  // The same awkward arguments must also arrive unchanged when a time limit is set.
  EXPECT_EQ(run_process(echo_args(kAwkwardArgs), "", 20s).output, bracketed(kAwkwardArgs));
}

// Each job marks itself running, records how many jobs are running, and stays a while.
struct ConcurrencyProbe {
  TempDir dir;
  std::vector<std::vector<std::string>> jobs(int count) const {
    std::filesystem::create_directories(dir / "running");
    std::vector<std::vector<std::string>> list;
    for (int i = 0; i < count; ++i) {
      // Each job counts the marker files, its own included, so the largest value in counts is the
      // peak number of jobs running at once; $1 is the probe folder and $2 the job index naming
      // the marker.
      list.push_back({"/bin/sh", "-c",
                      "touch \"$1/running/$2\"; ls \"$1/running\" | wc -l >> \"$1/counts\"; sleep 0.3; "
                      "rm \"$1/running/$2\"",
                      "sh", dir.path().string(), std::to_string(i)});
    }
    return list;
  }
  std::vector<int> counts() const {
    std::istringstream in(read_text(dir / "counts"));
    std::vector<int> values;
    // Reads whitespace-separated integers until the first that fails to parse.
    for (int n; in >> n;) values.push_back(n);
    return values;
  }
};

TEST(RunParallel, RunsAtMostTheGivenNumberAtOnce) {
  // A thread count of 0 is expected to behave as 1, as the max below shows.
  for (const unsigned threads : {0u, 1u, 3u}) {
    ConcurrencyProbe probe;
    std::set<std::size_t> reported;
    EXPECT_TRUE(run_parallel(probe.jobs(7), threads, [&](std::size_t index, const ProcessResult& result) {
      EXPECT_EQ(result.exit_code, 0) << result.output;
      // insert returns false for an index already seen, so each job must be reported exactly once.
      EXPECT_TRUE(reported.insert(index).second);
      return true;
    }));
    EXPECT_EQ(reported.size(), 7u);
    const std::vector<int> counts = probe.counts();
    ASSERT_EQ(counts.size(), 7u);
    // Seven jobs of 0.3 s overlap enough that the peak reaches the limit exactly, e.g. 3 for three
    // threads, and never exceeds it.
    EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), static_cast<int>(std::max(threads, 1u)))
        << "threads " << threads;
  }
}

TEST(RunParallel, ArgumentsArriveUnchanged) {
  std::vector<std::vector<std::string>> jobs;
  for (std::size_t i = 0; i < kAwkwardArgs.size(); ++i) jobs.push_back(echo_args({kAwkwardArgs[i], "#"}));
  // Results are stored by job index because completion order across four workers is not fixed.
  std::vector<std::string> outputs(jobs.size());
  EXPECT_TRUE(run_parallel(jobs, 4, [&](std::size_t index, const ProcessResult& result) {
    outputs[index] = result.output;
    return true;
  }));
  for (std::size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(outputs[i], bracketed({kAwkwardArgs[i], "#"}));
}

// The build's callback stops at the first failure: the job still running ends and
// is reported, and no job starts after it.
TEST(RunParallel, FailureReportedByCallbackStopsNewJobs) {
  TempDir dir;
  std::vector<std::vector<std::string>> jobs = {
      // The failure comes late enough that the second worker has taken its job.
      {"/bin/sh", "-c", "sleep 0.3; exit 1"},
      {"/bin/sh", "-c", "sleep 1.3; echo slow"},
  };
  // Jobs 2 to 7 would each leave a file named for their index, so an empty folder at the end
  // proves none of them started.
  for (int i = 2; i < 8; ++i) jobs.push_back({"touch", (dir / ("ran-" + std::to_string(i))).string()});
  std::vector<std::size_t> reported;
  std::string slow_output;
  const bool ok = run_parallel(jobs, 2, [&](std::size_t index, const ProcessResult& result) {
    reported.push_back(index);
    if (index == 1) slow_output = result.output;
    // A false return asks run_parallel to start no further jobs.
    return result.exit_code == 0;
  });
  EXPECT_FALSE(ok);
  // Job 1 is still reported after job 0 fails, with its full output, so a running job is let
  // finish rather than stopped.
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(slow_output, "slow\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RunParallel, OutcomeOfTheWholeRun) {
  const std::vector<std::string> pass = {"true"}, fail = {"false"}, missing = {"varnok-no-such-program"};
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> jobs;
    unsigned threads;
    int stop_after;  // the callback says stop at this call (0: never)
    bool ok;
    std::size_t calls;
  } const kCases[] = {
      {"all pass", {pass, pass, pass}, 2, 0, true, 3},
      {"no jobs", {}, 4, 0, true, 0},
      {"more threads than jobs", {pass, pass}, 16, 0, true, 2},
      {"a failure the callback accepts", {pass, fail, pass, pass}, 2, 0, false, 4},
      {"a program that cannot start", {pass, missing, pass}, 1, 0, false, 3},
      {"callback stops at once", {pass, pass, pass, pass}, 1, 1, false, 1},
      {"callback stops on the last job", {pass, pass}, 1, 2, false, 2},
  };
  // The run fails when any job exits nonzero or cannot start, even if the callback returned true
  // for it, as the fourth and fifth cases expect.
  for (const Case& c : kCases) {
    std::size_t calls = 0;
    const bool ok = run_parallel(c.jobs, c.threads, [&](std::size_t, const ProcessResult&) {
      ++calls;
      // With stop_after 2, call 1 returns true since 1 < 2 and call 2 returns false, so the run
      // ends false even with no jobs left.
      return c.stop_after == 0 || static_cast<int>(calls) < c.stop_after;
    });
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

TEST(RunParallel, AStopRequestEndsRunningJobsAndStartsNoMore) {
  TempDir dir;
  std::vector<std::vector<std::string>> jobs;
  // Each job records its own pid and then becomes sleep under that same pid through exec, so the
  // recorded pid is the process to check.
  for (int i = 0; i < 4; ++i)
    jobs.push_back({"/bin/sh", "-c", "echo $$ > \"$1\"; exec sleep 60", "sh", (dir / std::to_string(i)).string()});
  std::atomic<bool> stop{false};
  std::vector<std::size_t> reported;
  bool ok = true;
  std::thread runner([&] {
    ok = run_parallel(
        jobs, 2,
        [&](std::size_t index, const ProcessResult& result) {
          EXPECT_EQ(result.exit_code, -1);
          reported.push_back(index);
          return true;
        },
        &stop);
  });
  // Jobs 0 and 1 fill the two workers, so stopping once both run leaves jobs 2 and 3 waiting.
  const pid_t first = wait_for_pid(dir / "0"), second = wait_for_pid(dir / "1");
  stop = true;
  runner.join();
  EXPECT_FALSE(ok);
  // Workers report in any order, so the indices are sorted before comparing.
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(process_gone(first));
  EXPECT_TRUE(process_gone(second));
  // No pid file for job 2 shows that nothing started after the stop.
  EXPECT_FALSE(std::filesystem::exists(dir / "2"));
}

TEST(RunParallel, CallbackRunsOneAtATime) {
  std::vector<std::vector<std::string>> jobs(24, std::vector<std::string>{"true"});
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  run_parallel(jobs, 6, [&](std::size_t, const ProcessResult&) {
    // exchange returns true if another callback is already inside, which counts an overlap; the 2
    // ms sleep widens the window for one to occur.
    if (inside.exchange(true)) ++overlaps;
    std::this_thread::sleep_for(2ms);
    inside.store(false);
    return true;
  });
  EXPECT_EQ(overlaps.load(), 0);
}

}  // namespace
