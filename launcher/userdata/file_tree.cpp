/*
 * Copies whole trees and totals file sizes with direct POSIX calls. copy_tree passes the entry to
 * copy_entry, which runs lstat and sends it to copy_link, copy_file or copy_folder, and
 * copy_folder calls copy_entry again for each child. File contents go through copy_contents, which
 * falls back to copy_by_buffer. A copy stops at the first failure and leaves its errno in `ec`.
 * tree_size opens the top folder and folder_size descends through openat on descriptors, closing
 * each one.
 */
#include "launcher/userdata/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace launcher {
namespace {

// A 1 MiB buffer; copy_contents asks for 64 times this (64 MiB) per kernel call.
constexpr std::size_t kBufferBytes = 1 << 20;

// Reads errno, so it must come straight after the failing call.
std::error_code last_error() { return {errno, std::system_category()}; }

// Closes a descriptor at the end of a scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads and writes when the kernel cannot copy between the two files itself.
bool copy_by_buffer(int in, int out, std::error_code& ec) {
  std::vector<char> buffer(kBufferBytes);
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      ec = last_error();
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on until the whole chunk is out.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        ec = last_error();
        return false;
      }
      done += put;
    }
  }
}

bool copy_contents(int in, int out, std::error_code& ec) {
  for (;;) {
    // Null offsets use and advance each file's own position, so a fallback to copy_by_buffer
    // continues from where the kernel copy stopped.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kBufferBytes * 64, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // These errors mean the kernel cannot copy between this pair of files, not that the data is
    // bad.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      return copy_by_buffer(in, out, ec);
    }
    ec = last_error();
    return false;
  }
}

bool copy_file(const char* from, const char* to, mode_t mode, std::error_code& ec) {
  // O_NOFOLLOW makes opening a link fail rather than read what it points to.
  Fd in{::open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (in.fd < 0) {
    ec = last_error();
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
  // The mode given here applies only to a new file and is reduced by the umask, which is why
  // fchmod sets it again below.
  Fd out{::open(to, flags, mode)};
  // A link in the way is replaced, not written through.
  if (out.fd < 0 && errno == ELOOP && ::unlink(to) == 0) out.fd = ::open(to, flags, mode);
  if (out.fd < 0) {
    ec = last_error();
    return false;
  }
  if (!copy_contents(in.fd, out.fd, ec)) return false;
  if (::fchmod(out.fd, mode) != 0) {
    ec = last_error();
    return false;
  }
  return true;
}

bool copy_link(const char* from, const char* to, std::size_t length, std::error_code& ec) {
  // A link's st_size is its target's length. The buffer has one spare byte, so a result that fills
  // it means the link grew and the buffer doubles: for length 10 the buffer is 11, and a result of
  // 10 ends the loop.
  std::string target(length + 1, '\0');
  for (;;) {
    ssize_t n = ::readlink(from, target.data(), target.size());
    if (n < 0) {
      ec = last_error();
      return false;
    }
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (::symlink(target.c_str(), to) == 0) return true;
  // An existing non-folder entry is replaced by the link. errno is set back to EEXIST so that a
  // failure reports the clash rather than an lstat or unlink error.
  if (errno == EEXIST) {
    struct stat there{};
    if (::lstat(to, &there) == 0 && !S_ISDIR(there.st_mode) && ::unlink(to) == 0 &&
        ::symlink(target.c_str(), to) == 0) {
      return true;
    }
    errno = EEXIST;
  }
  ec = last_error();
  return false;
}

// Declared ahead because copy_folder and copy_entry call each other.
bool copy_entry(const std::string& from, const std::string& to, std::error_code& ec);

bool copy_folder(const std::string& from, const std::string& to, mode_t mode,
                 std::error_code& ec) {
  // The owner's rwx bits are added so entries can be written into a folder whose source mode is
  // read-only; the real mode is set by chmod once the contents are in.
  if (::mkdir(to.c_str(), mode | S_IRWXU) != 0) {
    struct stat there{};
    // An existing folder is merged into; any other existing entry gives file_exists.
    if (errno != EEXIST || ::stat(to.c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) {
      ec = errno == EEXIST ? std::make_error_code(std::errc::file_exists) : last_error();
      return false;
    }
  }
  DIR* dir = ::opendir(from.c_str());
  if (!dir) {
    ec = last_error();
    return false;
  }
  bool ok = true;
  for (;;) {
    // readdir signals both the end and an error with null, so errno is cleared to tell them apart.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        ec = last_error();
        ok = false;
      }
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // The first failure stops the copy, and the entries already copied stay.
    if (!copy_entry(from + "/" + name, to + "/" + name, ec)) {
      ok = false;
      break;
    }
  }
  ::closedir(dir);
  if (ok && ::chmod(to.c_str(), mode) != 0) {
    ec = last_error();
    ok = false;
  }
  return ok;
}

bool copy_entry(const std::string& from, const std::string& to, std::error_code& ec) {
  struct stat st{};
  if (::lstat(from.c_str(), &st) != 0) {
    ec = last_error();
    return false;
  }
  // Keeps the permission bits plus the setuid, setgid and sticky bits.
  const mode_t mode = st.st_mode & 07777;
  if (S_ISLNK(st.st_mode)) return copy_link(from.c_str(), to.c_str(), st.st_size, ec);
  if (S_ISDIR(st.st_mode)) return copy_folder(from, to, mode, ec);
  if (S_ISREG(st.st_mode)) return copy_file(from.c_str(), to.c_str(), mode, ec);
  ec = std::make_error_code(std::errc::not_supported);
  return false;
}

// Adds up the regular files below an open folder, which it closes.
std::uint64_t folder_size(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return 0;
  }
  std::uint64_t total = 0;
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    struct stat st{};
    // DT_UNKNOWN comes from filesystems that do not report types; fstatat without following links
    // settles the type.
    if (type == DT_UNKNOWN || type == DT_REG) {
      if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        total += static_cast<std::uint64_t>(st.st_size);
        continue;
      }
      if (!S_ISDIR(st.st_mode)) continue;
      type = DT_DIR;
    }
    if (type != DT_DIR) continue;
    // O_NOFOLLOW skips a link that has replaced a folder since it was read; a folder that cannot
    // be opened adds nothing.
    int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) total += folder_size(child);
  }
  ::closedir(dir);
  return total;
}

}  // namespace

bool copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
               std::error_code& ec) {
  // Cleared so that a success never carries an earlier error.
  ec.clear();
  return copy_entry(from.native(), to.native(), ec);
}

std::uint64_t tree_size(const std::filesystem::path& folder) {
  // The top folder itself may be a link; a folder that cannot be opened gives 0, the same as an
  // empty one.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : folder_size(fd);
}

}  // namespace launcher
