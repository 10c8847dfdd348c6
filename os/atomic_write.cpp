#include "os/atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "os/utf8.h"

namespace os {
namespace {

constexpr std::uint64_t kMaxPiece = 1ull << 30;  // at most 1 GiB per write call
constexpr int kOpenAttempts = 3;

std::string errno_text(int code) { return std::generic_category().message(code); }

// Opens "<path>.tmp" for this writer alone. The file is opened without truncating
// it and locked first: two writers of one target (the launcher and varnok-cli both
// write images.toml) must never share a temporary file. After the lock, the name
// must still lead to the locked file; when another writer has just renamed it onto
// the target, open again.
int open_locked(const std::string& tmp, std::string* reason, bool* busy) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      *reason = errno_text(errno);
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int code = errno;
      ::close(fd);
      if (code == EWOULDBLOCK) {
        *busy = true;
        *reason = "another program is writing it at the same moment";
      } else {
        *reason = errno_text(code);
      }
      return -1;
    }
    struct stat opened{}, named{};
    if (::fstat(fd, &opened) == 0 && ::stat(tmp.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  *busy = true;
  *reason = "another program is writing it at the same moment";
  return -1;
}

bool write_all(int fd, const unsigned char* bytes, std::uint64_t size, std::string* reason) {
  std::uint64_t done = 0;
  while (done < size) {
    std::uint64_t piece = size - done < kMaxPiece ? size - done : kMaxPiece;
    ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(piece));
    if (n < 0) {
      if (errno == EINTR) continue;
      *reason = errno_text(errno);
      return false;
    }
    if (n == 0) {
      *reason = "the system took no more bytes (is the disk full?)";
      return false;
    }
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

void sync_folder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

bool write_file_atomically(const std::string& path, const void* data, std::uint64_t size,
                           std::string* error) {
  const std::filesystem::path target = utf8_path(path);

  std::error_code folder_error;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), folder_error);

  const std::string tmp = path + ".tmp";
  std::string reason;
  bool busy = false;
  int fd = open_locked(tmp, &reason, &busy);
  bool ok = fd >= 0;
  if (ok && ::ftruncate(fd, 0) != 0) {
    reason = errno_text(errno);
    ok = false;
  }
  if (ok) ok = write_all(fd, static_cast<const unsigned char*>(data), size, &reason);
  if (ok && ::fsync(fd) != 0) {
    reason = errno_text(errno);
    ok = false;
  }
  // The rename happens while the lock is held, so no other writer can truncate
  // the file between the flush and the rename.
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    reason = errno_text(errno);
    ok = false;
  }
  if (ok) {
    sync_folder(target);
    ::close(fd);
    return true;
  }

  // A temporary file that another writer holds is that writer's: leave it alone.
  if (fd >= 0) {
    ::unlink(tmp.c_str());
    ::close(fd);
  } else if (!busy && !folder_error) {
    ::unlink(tmp.c_str());
  }
  if (folder_error) reason = folder_error.message();
  if (error) *error = "cannot write " + path + ": " + reason;
  return false;
}

}  // namespace os
