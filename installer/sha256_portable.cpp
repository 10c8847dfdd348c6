// The SHA-256 compression function in plain C++, for processors without SHA
// instructions.
#include "installer/sha256_impl.h"
#include "installer/sha256_rounds.h"

namespace installer {

namespace {

// Rotates right by n bits. Every call here passes n from 2 to 25, and n must stay within 1..31,
// because shifting by 32 is undefined in C++.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reads four bytes as one big-endian word, so the bytes 01 02 03 04 give 0x01020304.
inline std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace

// Each pass reads 64 bytes and adds its result into state, so the caller passes only whole,
// already padded blocks. A block count of zero leaves state unchanged.
void sha256_blocks_portable(std::uint32_t state[8], const std::uint8_t* data,
                            std::uint64_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    // The message schedule kept as a ring of 16 words.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(data + i * 4);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      if (t >= 16) {
        // The 16-slot ring holds the last 16 schedule words. Slot (t+1)&15 still holds W[t-15],
        // slot (t+14)&15 holds W[t-2] and slot (t+9)&15 holds W[t-7], while slot t&15 holds
        // W[t-16] and is overwritten with W[t]. For t=16 these are slots 1, 14, 9 and 0.
        const std::uint32_t w15 = w[(t + 1) & 15], w2 = w[(t + 14) & 15];
        const std::uint32_t s0 = rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3);
        const std::uint32_t s1 = rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10);
        w[t & 15] += s0 + w[(t + 9) & 15] + s1;
      }
      const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                               ((e & f) ^ (~e & g)) + kSha256Rounds[t] + w[t & 15];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) +
                               ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The block's result is added, modulo 2^32, to the hash words it started from.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

}  // namespace installer
