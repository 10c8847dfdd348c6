/*
 * Computes SHA-1 over a byte buffer and writes the digest in hexadecimal. sha1_hex passes each
 * full 64-byte block straight from the input to compress. It then builds the padded last one or
 * two blocks in a local buffer. compress updates the five-word state h in place, so blocks must go
 * in order.
 */
#include "sha1.h"

#include <cstring>

namespace ppc {
namespace {

// Called only with n of 1, 5 or 30; n = 0 would shift by 32, which C++ leaves undefined.
u32 rotl(u32 v, int n) { return (v << n) | (v >> (32 - n)); }

void compress(u32 h[5], const u8* block) {
  u32 w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = (u32{block[4 * i]} << 24) | (u32{block[4 * i + 1]} << 16) | (u32{block[4 * i + 2]} << 8) | block[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    u32 f, k;
    if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999u;
    else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1u;
    else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
    else f = b ^ c ^ d, k = 0xCA62C1D6u;
    const u32 t = rotl(a, 5) + f + e + k + w[i];
    e = d, d = c, c = rotl(b, 30), b = a, a = t;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

}  // namespace

std::string sha1_hex(const u8* data, std::size_t size) {
  u32 h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::size_t done = 0;
  // done never passes size, so size - done cannot wrap.
  for (; size - done >= 64; done += 64) compress(h, data + done);
  // The tail, the 0x80 marker and the bit length fill one or two final blocks.
  u8 tail[128] = {};
  const std::size_t rest = size - done;
  if (rest) std::memcpy(tail, data + done, rest);
  tail[rest] = 0x80;
  // One block holds the tail, the marker byte and the 8 length bytes only when the tail is at most
  // 55 bytes. With rest = 56, the length goes in bytes 120 to 127.
  const std::size_t blocks = rest < 56 ? 1 : 2;
  const u64 bits = static_cast<u64>(size) * 8;
  // The bit count is stored big-endian at the end of the last block. For size 3, tail[63] = 0x18
  // (24 bits).
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<u8>(bits >> (8 * i));
  for (std::size_t i = 0; i < blocks; ++i) compress(h, tail + 64 * i);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const u32 v : h)
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15u];
  return out;
}

}  // namespace ppc
