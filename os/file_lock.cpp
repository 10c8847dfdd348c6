#include "os/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

FileLock::~FileLock() { release(); }

FileLock::Result FileLock::try_lock(const std::filesystem::path& file, std::string* reason) {
  if (fd_ < 0) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      if (reason) *reason = std::strerror(errno);
      return Result::Failed;
    }
  }
  // An open-file-description lock: unlike a plain fcntl lock it does not vanish when
  // the process closes some other descriptor of the file, and unlike flock it is seen
  // by an F_OFD_GETLK test from another process.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return Result::Taken;
  const int code = errno;
  if (code == EAGAIN || code == EACCES) return Result::Held;
  if (reason) *reason = std::strerror(code);
  return Result::Failed;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FileLock::keep_for_life() { fd_ = -1; }

bool lock_held(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Asks whether a write lock could be taken, without taking it: the answer names a
  // conflicting lock of any other open file description.
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 1;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace os
