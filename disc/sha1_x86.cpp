// The SHA-1 compression function on the processor's SHA instructions (x86 SHA
// extensions), chosen at run time; other processors get the portable function.
#include "disc/sha1_impl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define VARNOK_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace disc {

namespace {

// Four rounds (group g of 20). The message words live in m[0..3], one quarter of the
// 16-word window each; while these rounds run, the schedule for the following groups
// is advanced (msg1 three groups ahead, the xor two, msg2 one).
template <int g>
VARNOK_SHA_TARGET __attribute__((always_inline)) inline void group(__m128i& abcd, __m128i& e0,
                                                                   __m128i& e1, __m128i (&m)[4]) {
  __m128i& cur = m[g % 4];
  if constexpr (g == 0) {
    e0 = _mm_add_epi32(e0, cur);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
  } else if constexpr (g % 2 == 1) {
    e1 = _mm_sha1nexte_epu32(e1, cur);
    e0 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e1, g / 5);
  } else {
    e0 = _mm_sha1nexte_epu32(e0, cur);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, g / 5);
  }
  if constexpr (g >= 3 && g <= 18) m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], cur);
  if constexpr (g >= 1 && g <= 16) m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], cur);
  if constexpr (g >= 2 && g <= 17) m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], cur);
}

}  // namespace

VARNOK_SHA_TARGET void sha1_blocks_accelerated(std::uint32_t state[5], const std::uint8_t* data,
                                               std::uint64_t blocks) {
  // Bytes of each 32-bit word reversed (the message is big-endian) and the words in
  // the order the instructions take them.
  const __m128i mask = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i e1;
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abcd_saved = abcd;
    const __m128i e_saved = e0;
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i * 16)), mask);
    group<0>(abcd, e0, e1, m);
    group<1>(abcd, e0, e1, m);
    group<2>(abcd, e0, e1, m);
    group<3>(abcd, e0, e1, m);
    group<4>(abcd, e0, e1, m);
    group<5>(abcd, e0, e1, m);
    group<6>(abcd, e0, e1, m);
    group<7>(abcd, e0, e1, m);
    group<8>(abcd, e0, e1, m);
    group<9>(abcd, e0, e1, m);
    group<10>(abcd, e0, e1, m);
    group<11>(abcd, e0, e1, m);
    group<12>(abcd, e0, e1, m);
    group<13>(abcd, e0, e1, m);
    group<14>(abcd, e0, e1, m);
    group<15>(abcd, e0, e1, m);
    group<16>(abcd, e0, e1, m);
    group<17>(abcd, e0, e1, m);
    group<18>(abcd, e0, e1, m);
    group<19>(abcd, e0, e1, m);
    e0 = _mm_sha1nexte_epu32(e0, e_saved);
    abcd = _mm_add_epi32(abcd, abcd_saved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

bool sha1_accelerated_available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
         __builtin_cpu_supports("ssse3");
}

}  // namespace disc

#else

namespace disc {

void sha1_blocks_accelerated(std::uint32_t state[5], const std::uint8_t* data,
                             std::uint64_t blocks) {
  sha1_blocks_portable(state, data, blocks);
}

bool sha1_accelerated_available() { return false; }

}  // namespace disc

#endif
