// The zlib layer some texture files of the disc are wrapped in: the uncompressed size
// (32-bit little-endian), four zero bytes, then a zlib stream.
#pragma once

#include <cstdint>
#include <vector>

namespace launcher {

// The largest uncompressed size taken: real textures are a few MiB, and a stated size
// is otherwise a free allocation for whoever made the file.
constexpr std::uint32_t kMaxInflatedSize = 64u << 20;

// The stated uncompressed size of a wrapped file; 0 for a file stored plainly.
std::uint32_t compressed_size(const std::vector<std::uint8_t>& file);

// Inflates the stream of a wrapped file into exactly `size` bytes. False when the size
// is above kMaxInflatedSize, the stream is broken, or it holds more or fewer bytes.
bool inflate_layer(const std::vector<std::uint8_t>& file, std::uint32_t size, std::vector<std::uint8_t>* plain);

}  // namespace launcher
