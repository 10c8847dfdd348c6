// The framing that SHA-1 and SHA-256 share: input cut into 64-byte blocks, and the
// final padding with the message length in bits. Internal to the digest code.
#pragma once

#include <cstdint>

namespace disc {

// Processes `blocks` whole 64-byte blocks at `data` into the hash words at `state`.
using DigestBlocks = void (*)(std::uint32_t* state, const std::uint8_t* data, std::uint64_t blocks);

// Feeds bytes: fills the pending block, then hashes whole blocks straight from the
// caller's memory and keeps the rest (0 to 63 bytes) pending.
void feed_blocks(std::uint32_t* state, std::uint8_t pending[64], std::uint64_t* pending_size,
                 std::uint64_t* length, const void* data, std::uint64_t size, DigestBlocks blocks);

// The last 0 to 63 bytes, the 0x80 marker and the big-endian bit length, in one block
// when at most 55 bytes remain, else in two.
void finish_blocks(std::uint32_t* state, const std::uint8_t* rest, std::uint64_t count,
                   std::uint64_t total, DigestBlocks blocks);

}  // namespace disc
