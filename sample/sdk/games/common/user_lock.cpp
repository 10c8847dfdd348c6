/*
 * Takes an open-file-description write lock on a per-game lock file in the user folder and leaves
 * the descriptor open, so the lock lasts until the process ends. Only contention is retried. Any
 * other failure to open or lock prints a warning and returns true.
 */
#include "user_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace ppc {

bool lock_user_folder(const std::string& dir, const std::string& game_id) {
  const std::string file = dir + "/.lock-" + game_id;
  // O_CREAT makes the file when it is absent; its mode 0666 is reduced by the process's umask.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "warning: cannot open %s (%s); going on without the lock\n", file.c_str(), std::strerror(errno));
    return true;
  }
  // An open-file-description lock, the kind the builder and the launcher test for.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  // Thirty attempts 100 ms apart, about three seconds in all.
  for (int attempt = 0; attempt < 30; ++attempt) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;  // fd stays open: the lock lasts
    // EAGAIN and EACCES mean another holder; any other error is taken as locking being
    // unavailable.
    if (errno != EAGAIN && errno != EACCES) {
      std::fprintf(stderr, "warning: cannot lock %s (%s); going on without the lock\n", file.c_str(), std::strerror(errno));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::close(fd);
  return false;
}

}  // namespace ppc
