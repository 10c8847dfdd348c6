#include "app/user_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace app {
namespace {

constexpr int kTries = 30;
constexpr auto kWait = std::chrono::milliseconds(100);

// An open-file-description lock: unlike a plain fcntl lock it does not vanish when
// the process closes some other descriptor of the file, and unlike flock it is
// seen by the F_OFD_GETLK test that tells whether a game runs.
int try_lock(int fd) {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

void warn(const std::filesystem::path& file, int code) {
  std::fprintf(stderr, "warning: cannot lock %s (%s); going on without the lock\n", file.c_str(),
               std::strerror(code));
}

}  // namespace

bool lock_user_dir(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::filesystem::path file = dir / (".lock-" + name);
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    warn(file, errno);
    return true;
  }
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (try_lock(fd) == 0) return true;  // the descriptor stays open: the lock lasts
    int code = errno;
    if (code != EAGAIN && code != EACCES) {
      warn(file, code);
      return true;
    }
    std::this_thread::sleep_for(kWait);
  }
  ::close(fd);
  return false;
}

}  // namespace app
