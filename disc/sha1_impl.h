// Inside the SHA-1 code: the compression functions, the choice between them, and a
// streaming form for data that arrives in pieces. Not for use outside the digest code,
// its tests and benchmarks.
#pragma once

#include <array>
#include <cstdint>

namespace disc {

// Processes `blocks` whole 64-byte blocks at `data` into the five hash words.
using Sha1Blocks = void (*)(std::uint32_t state[5], const std::uint8_t* data,
                            std::uint64_t blocks);

// Plain C++; runs everywhere.
void sha1_blocks_portable(std::uint32_t state[5], const std::uint8_t* data,
                          std::uint64_t blocks);

// The processor's SHA instructions. Call only when sha1_accelerated_available().
void sha1_blocks_accelerated(std::uint32_t state[5], const std::uint8_t* data,
                             std::uint64_t blocks);
bool sha1_accelerated_available();

// The compression that sha1() and Sha1Stream use: the accelerated one when the
// processor has it. Tests and benchmarks put the portable one in its place to check
// and measure it; returns the one it replaces.
Sha1Blocks sha1_blocks();
Sha1Blocks sha1_set_blocks(Sha1Blocks blocks);

// SHA-1 of a message fed in pieces: any split of the input gives the same digest.
class Sha1Stream {
 public:
  void update(const void* data, std::uint64_t size);
  // Pads and finishes; call once.
  std::array<std::uint8_t, 20> finish();

 private:
  std::uint32_t state_[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  std::uint8_t buffer_[64] = {};
  std::uint64_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace disc
