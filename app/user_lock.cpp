/*
 * Polls os::FileLock::try_lock on <dir>/.lock-<name>, waiting kWait after each Held answer, and
 * returns false once all kTries attempts found the lock held. Taken and Failed both end in
 * keep_for_life and true, so only another process holding the lock stops a game from starting.
 */
#include "app/user_lock.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "os/file_lock.h"

namespace app {
namespace {

// 30 tries, 100 ms apart: about 3 seconds before lock_user_dir gives up.
constexpr int kTries = 30;
constexpr auto kWait = std::chrono::milliseconds(100);

}  // namespace

bool lock_user_dir(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::filesystem::path file = dir / (".lock-" + name);
  os::FileLock lock;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::string reason;
    switch (lock.try_lock(file, &reason)) {
      case os::FileLock::Result::Taken:
        lock.keep_for_life();
        return true;
      case os::FileLock::Result::Failed:
        // A game must still start; say why it runs without its lock.
        std::fprintf(stderr, "warning: cannot lock %s (%s); going on without the lock\n", file.c_str(),
                     reason.c_str());
        lock.keep_for_life();
        return true;
      case os::FileLock::Result::Held:
        std::this_thread::sleep_for(kWait);
        break;
    }
  }
  return false;
}

}  // namespace app
