// SHA-1 (FIPS 180-4): identifies a game's executable and checks whole disc images.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace disc {

// SHA-1 of `size` bytes at `data`, in one pass without copying the input.
std::array<std::uint8_t, 20> sha1(const void* data, std::uint64_t size);

// 40 lower-case hexadecimal digits.
std::string to_hex(const std::array<std::uint8_t, 20>& digest);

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
