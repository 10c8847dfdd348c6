#include "os/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {
namespace {

// An open-file-description lock on the first byte: unlike a plain fcntl lock it does not
// vanish when the process closes some other descriptor of the file, and unlike flock it
// is seen by an F_OFD_GETLK test from another process.
struct flock first_byte() {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return lock;
}

}  // namespace

FileLock::~FileLock() { release(); }

bool FileLock::open(const std::filesystem::path& file, std::string* reason) {
  if (fd_ >= 0) return true;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0 && reason) *reason = std::strerror(errno);
  return fd_ >= 0;
}

FileLock::Result FileLock::try_lock(const std::filesystem::path& file, std::string* reason) {
  if (!open(file, reason)) return Result::Failed;
  struct flock lock = first_byte();
  if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return Result::Taken;
  const int code = errno;
  if (code == EAGAIN || code == EACCES) return Result::Held;
  if (reason) *reason = std::strerror(code);
  return Result::Failed;
}

FileLock::Result FileLock::lock(const std::filesystem::path& file, std::string* reason) {
  if (!open(file, reason)) return Result::Failed;
  struct flock lock = first_byte();
  int code = 0;
  do {
    if (::fcntl(fd_, F_OFD_SETLKW, &lock) == 0) return Result::Taken;
    code = errno;
  } while (code == EINTR);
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
  struct flock probe = first_byte();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace os
