// varnok-cli builds the sample game in a copy of the package folder the build lays
// out, with the real g++; the built game prints what qemu-ppc prints for the same
// program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "os/file_lock.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

extern char** environ;

using namespace testing_support;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A copy of the laid-out package in `root`.
void copy_package(const fs::path& root) {
  fs::create_directories(root);
  for (const char* part : {"varnok-cli", "sdk", "ISO", "private"})
    fs::copy(fs::path(VARNOK_PACKAGE) / part, root / part, fs::copy_options::recursive);
}

// The pids written into the files of `folder` whose names begin with `prefix`.
std::vector<pid_t> pids_in(const fs::path& folder, const std::string& prefix) {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string text = read_text(entry.path());
    if (entry.path().filename().string().rfind(prefix, 0) == 0 && !text.empty() && text.back() == '\n')
      pids.push_back(static_cast<pid_t>(std::stoi(text)));
  }
  return pids;
}

}  // namespace

TEST(SampleBuild, ForceJobsKeepBuildThenTheGameMatchesQemu) {
  TempDir dir;
  const fs::path root = dir / "Varnok";
  copy_package(root);

  auto run = spawn({(root / "varnok-cli").string(), "--force", "--jobs", "4", "--keep-build"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\rCompiling 14 files (4 at a time)\n\r    0%"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\r  100%\rLinking\n"), std::string::npos) << run.out;
  // The closing line names the package's own game program.
  EXPECT_NE(run.out.find("\nDone. Start a game with Varnok, or with varnok-sample.\n"), std::string::npos) << run.out;

  // Objects named by position and stem, the generated sources kept.
  const fs::path build = root / "build" / "VSMP01";
  for (const char* name : {"0_main.o", "8_game.o", "9_ppc_func_mapping.o", "10_ppc_recomp.0.o", "13_ppc_recomp.3.o"})
    EXPECT_TRUE(fs::exists(build / "obj" / name)) << name;
  EXPECT_TRUE(fs::exists(build / "generated" / "recomp_report.txt"));
  EXPECT_NE(read_text(root / "user" / "images.toml").find((root / "ISO" / "varnok-sample.iso").string()),
            std::string::npos);

  const std::string game = (root / "varnok-sample").string();
  auto version = spawn({game, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("Varnok 1.0.4:", 0), 0u) << version.out;

  auto recompiled = spawn({game});
  auto reference = spawn({"qemu-ppc", "-cpu", "750", VARNOK_SAMPLE_ELF});
  ASSERT_FALSE(reference.out.empty());
  EXPECT_EQ(recompiled.out, reference.out);
  EXPECT_EQ(recompiled.exit_code, reference.exit_code);

  // A second run finds the game built and looks for no compiler.
  run = spawn({(root / "varnok-cli").string(), "--cxx", "no-such-compiler"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Already built by this version (--force rebuilds it).\n"), std::string::npos);
}

// SIGINT or SIGTERM sent to varnok-cli alone: it stops its compile jobs and everything they
// started, waits for them, lets go of the build lock and ends with the cancel message.
TEST(SampleBuild, AStopSignalEndsTheJobsBeforeTheLockIsFreed) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const fs::path root = dir / "Varnok";
    copy_package(root);
    // A compiler that answers --version and otherwise starts a helper and waits for it.
    const fs::path jobs = dir / "jobs";
    fs::create_directories(jobs);
    const fs::path compiler = dir / "slow-c++";
    write_text(compiler, "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\nsleep 600 &\necho $! > \"" + jobs.string() +
                             "/helper.$$\"\necho $$ > \"" + jobs.string() + "/job.$$\"\nwait\n");
    fs::permissions(compiler, fs::perms::owner_all);

    const std::string cli = (root / "varnok-cli").string(), out = (dir / "out").string(), err = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {cli, "--force", "--jobs", "2", "--cxx", compiler.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    for (int i = 0; i < 3000 && pids_in(jobs, "job.").size() < 2; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(pids_in(jobs, "job.").size(), 2u) << read_text(out) << read_text(err);
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string errors = read_text(err);
    EXPECT_EQ(errors, "\ncancelled\n") << read_text(out);

    // Both jobs and their helpers are gone, no third job started, and the lock is free.
    EXPECT_EQ(pids_in(jobs, "job.").size(), 2u);
    for (const std::string prefix : {"job.", "helper."})
      for (pid_t job : pids_in(jobs, prefix)) EXPECT_TRUE(process_gone(job)) << prefix << job;
    os::FileLock lock;
    EXPECT_EQ(lock.try_lock(root / "build" / ".lock-VSMP01"), os::FileLock::Result::Taken);
  }
}
