// Opening the user's files without ever blocking on them: a named pipe blocks an ordinary
// open (or its first read) until some other program writes to it, a device may never end,
// and a folder opens and fails only on the first read.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ppc {

// The file at `path` opened for reading, when it is a regular file. Otherwise -1, with
// what the path is instead in *why, worded to follow the path ("does not exist", "is a
// folder, not a file", ...); *missing tells a path that does not exist apart.
inline int open_regular_file(const std::string& path, std::string* why, bool* missing = nullptr) {
  if (missing) *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT && missing) *missing = true;
    *why = code == ENOENT ? "does not exist" : std::string("cannot be opened (") + std::strerror(code) + ")";
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file (a pipe or a device?)";
    return -1;
  }
  // Reads from here on wait for the disk as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace ppc
