// Inside the SHA-256 code: the compression functions and the choice between them.
// Not for use outside the digest code, its tests and benchmarks.
#pragma once

#include <cstdint>

namespace installer {

// Processes `blocks` whole 64-byte blocks at `data` into the eight hash words.
using Sha256Blocks = void (*)(std::uint32_t state[8], const std::uint8_t* data,
                              std::uint64_t blocks);

// Plain C++; runs everywhere.
void sha256_blocks_portable(std::uint32_t state[8], const std::uint8_t* data,
                            std::uint64_t blocks);

// The processor's SHA instructions. Call only when sha256_accelerated_available().
void sha256_blocks_accelerated(std::uint32_t state[8], const std::uint8_t* data,
                               std::uint64_t blocks);
bool sha256_accelerated_available();

// The compression that Sha256 uses: the accelerated one when the processor has it.
// Tests and benchmarks put the portable one in its place to check and measure it;
// returns the one it replaces.
Sha256Blocks sha256_blocks();
Sha256Blocks sha256_set_blocks(Sha256Blocks blocks);

}  // namespace installer
