// libFuzzer target: any bytes as a disc image, through every read of disc::Image.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disc/image.h"

namespace {

// The image is opened by path, so each input goes into one in-memory file that is
// reopened through /proc.
int input_file() {
  static int fd = ::memfd_create("disc-fuzz", MFD_CLOEXEC);
  return fd;
}

const char* const kPaths[] = {"opening.bnr", "data/logo.bin", "data", "data/sub/deep.bin",
                               "data/logo.bin/x", "DATA/LOGO.BIN", "a", "/", "a//b", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = input_file();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  disc::Image image;
  std::string error;
  if (!image.open(path, &error)) return 0;
  std::vector<std::uint8_t> bytes;
  image.read_dol(&bytes);
  for (const char* p : kPaths) {
    std::uint64_t offset = 0, length = 0;
    image.find_file(p, &offset, &length);
    image.read_file(p, &bytes);
  }
  image.set_game_id("ZZZZ99");
  std::uint8_t buffer[64];
  image.read(size > 8 ? size - 8 : 0, buffer, sizeof buffer);
  image.read(2, buffer, 16);
  return 0;
}
