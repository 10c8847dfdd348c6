// The SHA-1 compression function in plain C++, for processors without SHA instructions.
#include <cstring>

#include "disc/sha1_impl.h"

namespace disc {

namespace {

inline std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace

void sha1_blocks_portable(std::uint32_t state[5], const std::uint8_t* data,
                          std::uint64_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    // The message schedule kept as a ring of 16 words.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(data + i * 4);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto next = [&w](int t) {
      // For t from 16, slot t&15 still holds w[t-16], and (t+13)&15, (t+8)&15 and (t+2)&15 are the
      // slots of w[t-3], w[t-8] and w[t-14], so this is the SHA-1 expansion
      // rotl(w[t-3]^w[t-8]^w[t-14]^w[t-16], 1), written back over the word that is no longer
      // needed.
      const std::uint32_t x = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
      w[t & 15] = x;
      return x;
    };
    auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t word) {
      const std::uint32_t t = rotl(a, 5) + f + e + k + word;
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    };
    // The first 16 rounds use the loaded words. The 80 rounds fall into four stages of 20, each
    // with its own function (choose, parity, majority, parity) and constant.
    for (int t = 0; t < 16; ++t) round((b & c) | (~b & d), 0x5a827999, w[t]);
    for (int t = 16; t < 20; ++t) round((b & c) | (~b & d), 0x5a827999, next(t));
    for (int t = 20; t < 40; ++t) round(b ^ c ^ d, 0x6ed9eba1, next(t));
    for (int t = 40; t < 60; ++t) round((b & c) | (b & d) | (c & d), 0x8f1bbcdc, next(t));
    for (int t = 60; t < 80; ++t) round(b ^ c ^ d, 0xca62c1d6, next(t));
    // Adding the working words back into the state chains each block onto the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

}  // namespace disc
