/*
 * Tests lock_user_dir across processes: while one process holds a game's lock a second one waits
 * about three seconds and fails, then succeeds quickly once the holder ends. A path that cannot be
 * locked still lets the call return true, with a warning on stderr.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "app/user_lock.h"
#include "support/temp_dir.h"

using Clock = std::chrono::steady_clock;

namespace {

// Runs lock_user_dir in a child process; returns its answer and how long it took.
bool lock_in_child(const std::filesystem::path& dir, double* seconds) {
  auto start = Clock::now();
  pid_t pid = ::fork();
  // Locking in a child gives the lock its own process, as a second game start would have.
  if (pid == 0) ::_exit(app::lock_user_dir(dir, "GZXE01") ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(UserLock, ASecondProcessWaitsAboutThreeSecondsThenGetsTheLockOnceTheFirstEnds) {
  testing_support::TempDir dir;
  // ready tells the test that the child has locked; release keeps the child holding the lock until
  // the test closes its write end, which ends the child's read.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    ::close(release[1]);
    char byte = app::lock_user_dir(dir.path(), "GZXE01") ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);  // hold the lock until the test lets go
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  // The launcher tells a running game by testing its lock from another description.
  int probe = ::open((dir / ".lock-GZXE01").c_str(), O_RDWR | O_CLOEXEC);
  struct flock test{};
  test.l_type = F_WRLCK;
  test.l_len = 1;
  // F_OFD_GETLK sets l_type to F_UNLCK when nothing conflicts, so F_WRLCK here means the child's
  // lock is seen from another description.
  ASSERT_EQ(::fcntl(probe, F_OFD_GETLK, &test), 0);
  EXPECT_EQ(test.l_type, F_WRLCK);
  ::close(probe);

  double seconds = 0;
  EXPECT_FALSE(lock_in_child(dir.path(), &seconds));
  // The failed attempt must take roughly three seconds, checked within a wide window.
  EXPECT_GT(seconds, 2.5);
  EXPECT_LT(seconds, 6.0);

  ::close(release[1]);
  ::waitpid(holder, nullptr, 0);
  // The holder's exit freed its lock, so this attempt succeeds without waiting.
  EXPECT_TRUE(lock_in_child(dir.path(), &seconds));
  EXPECT_LT(seconds, 1.0);
}

TEST(UserLock, ALockThatCannotBeTriedStillLetsTheGameStart) {
  testing_support::TempDir dir;
  testing_support::write_text(dir / "user", "a file where the folder should be");
  testing::internal::CaptureStderr();
  // The lock file would lie under a regular file, yet the call returns true and only warns.
  EXPECT_TRUE(app::lock_user_dir(dir / "user", "GZXE01"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("warning: cannot lock "), std::string::npos);
}
