#include "launcher/art/compression_layer.h"

#include <zlib.h>

#include <limits>

namespace launcher {
namespace {

constexpr std::size_t kStreamOffset = 8;
constexpr std::uint8_t kZlibFirstByte = 0x78;

}  // namespace

std::uint32_t compressed_size(const std::vector<std::uint8_t>& file) {
  if (file.size() < 11) return 0;
  if (file[4] != 0 || file[5] != 0 || file[6] != 0 || file[7] != 0 || file[8] != kZlibFirstByte) return 0;
  return std::uint32_t{file[0]} | (std::uint32_t{file[1]} << 8) | (std::uint32_t{file[2]} << 16) |
         (std::uint32_t{file[3]} << 24);
}

bool inflate_layer(const std::vector<std::uint8_t>& file, std::uint32_t size, std::vector<std::uint8_t>* plain) {
  if (size > kMaxInflatedSize || file.size() <= kStreamOffset) return false;
  if (file.size() - kStreamOffset > std::numeric_limits<uInt>::max()) return false;
  std::vector<std::uint8_t> out(size);
  // One more byte of room than stated, so that a stream that goes on past the stated
  // size shows itself instead of being cut off there.
  std::uint8_t spare = 0;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(file.data() + kStreamOffset);
  z.avail_in = static_cast<uInt>(file.size() - kStreamOffset);
  z.next_out = out.data();
  z.avail_out = size;
  int status = inflate(&z, Z_FINISH);
  if (status != Z_STREAM_END && z.avail_out == 0) {
    z.next_out = &spare;
    z.avail_out = 1;
    status = inflate(&z, Z_FINISH);
    if (z.avail_out == 0) status = Z_DATA_ERROR;  // a byte beyond the stated size
  }
  const bool whole = status == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  if (!whole) return false;
  *plain = std::move(out);
  return true;
}

}  // namespace launcher
