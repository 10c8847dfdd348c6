#include "recomp/file_io.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "os/utf8.h"

namespace recomp {
namespace {

std::string errno_text(int code) {
  if (code == 0) return "the system gave no reason";
  return std::generic_category().message(code);
}

}  // namespace

bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::FILE* file = os::fopen_utf8(os::utf8(os::utf8_path(path)), "rb");
  if (!file) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> data;
  uint8_t buffer[64 * 1024];
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    data.insert(data.end(), buffer, buffer + got);
    if (got < sizeof buffer) break;
  }
  // A folder opens on some systems and then fails on the first read; a disk error
  // cuts a file short. Neither may pass for the file's contents.
  if (std::ferror(file)) {
    int code = errno;
    std::fclose(file);
    if (error) *error = "cannot read " + path + ": " + errno_text(code);
    return false;
  }
  std::fclose(file);
  *bytes = std::move(data);
  return true;
}

bool write_file(const std::string& path, const void* data, std::size_t size, std::string* error) {
  std::FILE* file = os::fopen_utf8(os::utf8(os::utf8_path(path)), "wb");
  if (!file) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  // Buffered bytes can still fail on the flush or the close (a full disk), so the
  // result counts only once the file is closed.
  errno = 0;
  std::size_t written = size ? std::fwrite(data, 1, size, file) : 0;
  int code = written == size ? 0 : errno;
  if (code == 0 && std::fflush(file) != 0) code = errno ? errno : EIO;
  if (std::fclose(file) != 0 && code == 0) code = errno ? errno : EIO;
  if (written != size && code == 0) code = EIO;
  if (code != 0) {
    if (error) *error = "cannot write " + path + ": " + errno_text(code);
    return false;
  }
  return true;
}

}  // namespace recomp
