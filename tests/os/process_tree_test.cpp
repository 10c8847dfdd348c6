// Stopping a process tree: what the root started ends with it, also a process in a
// group of its own (as build tools start their commands) and one whose parent ended.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "os/process_tree.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool wait_for_file(const fs::path& path, std::chrono::seconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return fs::exists(path);
}

TEST(KillProcessTree, EndsEveryProcessTheRootStarted) {
  testing_support::TempDir dir;
  // Each late writer touches its marker five seconds on; "started" comes once all exist.
  const std::string script =
      "setsid sh -c 'sleep 5; touch own-group' &\n"     // a session and group of its own
      "sh -c '(sleep 5; touch left-behind) &'\n"        // its parent ends at once
      "sh -c 'touch started; sleep 5; touch child'\n"   // a plain child, running when stopped
      "touch root\n";
  const pid_t root = ::fork();
  ASSERT_GE(root, 0);
  if (root == 0) {
    os::enter_own_process_group();
    if (::chdir(dir.path().c_str()) == 0) ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(wait_for_file(dir / "started", 30s));
  os::kill_process_tree(root);
  int status = 0;
  ASSERT_EQ(::waitpid(root, &status, 0), root);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  std::this_thread::sleep_for(6s);
  for (const char* marker : {"own-group", "left-behind", "child", "root"})
    EXPECT_FALSE(fs::exists(dir / marker)) << marker;
}

}  // namespace
