// SHA-256 (FIPS 180-4): checks the downloaded compiler archive.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

class Sha256 {
 public:
  // Feeds bytes; any split of the input over calls gives the same digest.
  void update(const void* data, std::uint64_t size);
  // Processes one full 64-byte block into the state.
  void block(const std::uint8_t* block);
  // Pads, finishes and returns the 64 lower-case hex digits. Call once.
  std::string hex();

 private:
  std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t buffer_[64] = {};
  std::uint64_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

// SHA-256 of a whole file read in 1 MiB pieces; "" when the file cannot be opened,
// is not a regular file, or a read fails.
std::string sha256_file(const std::string& path);

}  // namespace installer
