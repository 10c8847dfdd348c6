// Inside the SHA-1 code: the compression functions and the choice between them. Not
// for use outside the digest code, its tests and benchmarks.
#pragma once

#include <array>
#include <cstdint>

#include "disc/sha1.h"

namespace disc {

// Processes `blocks` whole 64-byte blocks at `data` into the five hash words.
using Sha1Blocks = void (*)(std::uint32_t state[5], const std::uint8_t* data, std::uint64_t blocks);

// Plain C++; runs everywhere.
void sha1_blocks_portable(std::uint32_t state[5], const std::uint8_t* data, std::uint64_t blocks);

// The processor's SHA instructions. Call only when sha1_accelerated_available().
void sha1_blocks_accelerated(std::uint32_t state[5], const std::uint8_t* data,
                             std::uint64_t blocks);
bool sha1_accelerated_available();

// The compression that sha1() and Sha1Stream use: the accelerated one when the
// processor has it. Tests and benchmarks put the portable one in its place to check
// and measure it; returns the one it replaces.
Sha1Blocks sha1_blocks();
Sha1Blocks sha1_set_blocks(Sha1Blocks blocks);

}  // namespace disc
