/*
 * Computes SHA-1 in one call or in pieces through Sha1Stream, and both pass whole 64-byte blocks
 * to a compression function chosen once per process. chosen holds that function: the accelerated
 * one when the processor has it, else the portable one, and sha1_set_blocks swaps it. Both paths
 * end in finish_tail, which pads the last partial block and appends the bit length, and digest_of
 * then writes the five state words as 20 big-endian bytes.
 */
#include "disc/sha1.h"

#include <atomic>
#include <cstring>

#include "disc/sha1_impl.h"

namespace disc {

namespace {

constexpr std::uint32_t kInitial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                       0xc3d2e1f0};

std::atomic<Sha1Blocks>& chosen() {
  // A function-local static is initialised once, on first use, even with several threads; relaxed
  // ordering is enough because only the pointer itself is shared.
  static std::atomic<Sha1Blocks> blocks{sha1_accelerated_available() ? sha1_blocks_accelerated
                                                                     : sha1_blocks_portable};
  return blocks;
}

void put_be64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

// The remaining 0 to 63 bytes, the 0x80 marker and the bit length, in one block when
// at most 55 bytes remain, else in two.
void finish_tail(std::uint32_t state[5], const std::uint8_t* rest, std::uint64_t count,
                 std::uint64_t total, Sha1Blocks blocks) {
  std::uint8_t tail[128] = {};
  std::memcpy(tail, rest, count);
  tail[count] = 0x80;
  const std::uint64_t tail_blocks = count <= 55 ? 1 : 2;
  // With count 55 the marker goes to 55 and the length to 56 to 63; with count 56 the length needs
  // a second block and goes to 120 to 127.
  put_be64(tail + tail_blocks * 64 - 8, total * 8);
  blocks(state, tail, tail_blocks);
}

std::array<std::uint8_t, 20> digest_of(const std::uint32_t state[5]) {
  std::array<std::uint8_t, 20> out{};
  for (int i = 0; i < 5; ++i) {
    out[i * 4 + 0] = static_cast<std::uint8_t>(state[i] >> 24);
    out[i * 4 + 1] = static_cast<std::uint8_t>(state[i] >> 16);
    out[i * 4 + 2] = static_cast<std::uint8_t>(state[i] >> 8);
    out[i * 4 + 3] = static_cast<std::uint8_t>(state[i]);
  }
  return out;
}

}  // namespace

Sha1Blocks sha1_blocks() { return chosen().load(std::memory_order_relaxed); }

Sha1Blocks sha1_set_blocks(Sha1Blocks blocks) {
  return chosen().exchange(blocks, std::memory_order_relaxed);
}

std::array<std::uint8_t, 20> sha1(const void* data, std::uint64_t size) {
  const Sha1Blocks blocks = sha1_blocks();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t state[5];
  std::memcpy(state, kInitial, sizeof state);
  const std::uint64_t whole = size / 64;
  if (whole > 0) blocks(state, bytes, whole);
  finish_tail(state, bytes + whole * 64, size % 64, size, blocks);
  return digest_of(state);
}

std::string to_hex(const std::array<std::uint8_t, 20>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(40, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // High nibble first: byte 0xA7 gives "a7".
    text[i * 2] = kDigits[digest[i] >> 4];
    text[i * 2 + 1] = kDigits[digest[i] & 15];
  }
  return text;
}

void Sha1Stream::update(const void* data, std::uint64_t size) {
  const Sha1Blocks blocks = sha1_blocks();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  length_ += size;
  // Bytes left over from an earlier call are completed first; if the new bytes still do not fill
  // the block, nothing is hashed yet.
  if (buffered_ > 0) {
    const std::uint64_t take = size < 64 - buffered_ ? size : 64 - buffered_;
    std::memcpy(buffer_ + buffered_, bytes, take);
    buffered_ += take;
    bytes += take;
    size -= take;
    if (buffered_ < 64) return;
    blocks(state_, buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks straight from the caller's memory, without copying.
  const std::uint64_t whole = size / 64;
  if (whole > 0) blocks(state_, bytes, whole);
  std::memcpy(buffer_, bytes + whole * 64, size % 64);
  buffered_ = size % 64;
}

std::array<std::uint8_t, 20> Sha1Stream::finish() {
  finish_tail(state_, buffer_, buffered_, length_, sha1_blocks());
  return digest_of(state_);
}

}  // namespace disc
