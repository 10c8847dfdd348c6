#include "os/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace os {

ReadStatus read_file_if_present(const std::string& path, std::string* bytes, std::string* error) {
  auto fail = [&](int code) {
    if (error) *error = "cannot read " + path + ": " + std::generic_category().message(code);
    return ReadStatus::kFailed;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // ENOTDIR: a file stands where a folder of the path should be, so nothing can be
  // at the path itself.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : fail(errno);
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // A folder opens and then fails here; so does a disk that breaks off.
      int code = errno;
      ::close(fd);
      return fail(code);
    }
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  *bytes = std::move(data);
  return ReadStatus::kRead;
}

}  // namespace os
