#include "app/folders.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace app {

std::filesystem::path executable_dir() {
  // readlink does not say when it cut the answer short, except by filling the
  // whole buffer: grow it until the answer fits.
  std::string buffer(260, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) break;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
  std::error_code ec;
  return std::filesystem::current_path(ec);
}

std::filesystem::path home_dir() { return executable_dir(); }

}  // namespace app
