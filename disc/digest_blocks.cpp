/*
 * Implements the block framing for the digests: feed_blocks keeps a partial block between calls
 * and passes whole blocks to the compression function, and finish_blocks pads what is left and
 * appends the length. The caller owns the state, the pending buffer and both counters, and must
 * pass the same ones to every call.
 */
#include "disc/digest_blocks.h"

#include <cstring>

namespace disc {

void feed_blocks(std::uint32_t* state, std::uint8_t pending[64], std::uint64_t* pending_size,
                 std::uint64_t* length, const void* data, std::uint64_t size, DigestBlocks blocks) {
  if (size == 0) return;  // data may then be null
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  *length += size;
  if (*pending_size > 0) {
    // With 60 bytes pending and 10 fed, 4 complete the block, which is hashed, and the other 6
    // become the new pending bytes.
    const std::uint64_t take = size < 64 - *pending_size ? size : 64 - *pending_size;
    std::memcpy(pending + *pending_size, bytes, take);
    *pending_size += take;
    bytes += take;
    size -= take;
    if (*pending_size < 64) return;
    blocks(state, pending, 1);
    *pending_size = 0;
  }
  const std::uint64_t whole = size / 64;
  if (whole > 0) blocks(state, bytes, whole);
  if (size % 64 > 0) std::memcpy(pending, bytes + whole * 64, size % 64);
  *pending_size = size % 64;
}

void finish_blocks(std::uint32_t* state, const std::uint8_t* rest, std::uint64_t count,
                   std::uint64_t total, DigestBlocks blocks) {
  std::uint8_t tail[128] = {};
  if (count > 0) std::memcpy(tail, rest, count);
  tail[count] = 0x80;
  const std::uint64_t tail_blocks = count <= 55 ? 1 : 2;
  std::uint64_t bits = total * 8;
  // Writes the length from the last byte backwards, low byte first, so it ends up big-endian in
  // the final 8 bytes: 55 remaining bytes put the marker at 55 and the length at 56 to 63, while
  // 56 leave no room and push the length to 120 to 127.
  for (std::uint64_t i = tail_blocks * 64; i-- > tail_blocks * 64 - 8;) {
    tail[i] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
  }
  blocks(state, tail, tail_blocks);
}

}  // namespace disc
