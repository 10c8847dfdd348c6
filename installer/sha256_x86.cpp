// The SHA-256 compression function on the processor's SHA instructions (x86 SHA
// extensions), chosen at run time; other processors get the portable function.
#include "installer/sha256_impl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "installer/sha256_rounds.h"

#define VARNOK_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace installer {

namespace {

// Four rounds (group g of 16), two per instruction. The message words live in
// m[0..3], one quarter of the 16-word window each; while these rounds run the schedule
// is advanced for the following groups (msg1 three groups ahead, msg2 one).
template <int g>
VARNOK_SHA_TARGET __attribute__((always_inline)) inline void group(__m128i& abef, __m128i& cdgh,
                                                                   __m128i (&m)[4]) {
  __m128i& cur = m[g % 4];
  __m128i words = _mm_add_epi32(
      cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256Rounds + 4 * g)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
  if constexpr (g >= 3 && g <= 14) {
    __m128i& next = m[(g + 1) % 4];
    next = _mm_add_epi32(next, _mm_alignr_epi8(cur, m[(g + 3) % 4], 4));
    next = _mm_sha256msg2_epu32(next, cur);
  }
  words = _mm_shuffle_epi32(words, 0x0e);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
  if constexpr (g >= 1 && g <= 12) m[(g + 3) % 4] = _mm_sha256msg1_epu32(m[(g + 3) % 4], cur);
}

}  // namespace

VARNOK_SHA_TARGET void sha256_blocks_accelerated(std::uint32_t state[8],
                                                 const std::uint8_t* data,
                                                 std::uint64_t blocks) {
  // Bytes of each 32-bit word reversed: the message is big-endian.
  const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions keep the state as the pairs (a, b, e, f) and (c, d, g, h).
  __m128i badc = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
  __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
  __m128i abef = _mm_alignr_epi8(badc, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, badc, 0xf0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_saved = abef;
    const __m128i cdgh_saved = cdgh;
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i * 16)), mask);
    group<0>(abef, cdgh, m);
    group<1>(abef, cdgh, m);
    group<2>(abef, cdgh, m);
    group<3>(abef, cdgh, m);
    group<4>(abef, cdgh, m);
    group<5>(abef, cdgh, m);
    group<6>(abef, cdgh, m);
    group<7>(abef, cdgh, m);
    group<8>(abef, cdgh, m);
    group<9>(abef, cdgh, m);
    group<10>(abef, cdgh, m);
    group<11>(abef, cdgh, m);
    group<12>(abef, cdgh, m);
    group<13>(abef, cdgh, m);
    group<14>(abef, cdgh, m);
    group<15>(abef, cdgh, m);
    abef = _mm_add_epi32(abef, abef_saved);
    cdgh = _mm_add_epi32(cdgh, cdgh_saved);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool sha256_accelerated_available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
         __builtin_cpu_supports("ssse3");
}

}  // namespace installer

#else

namespace installer {

void sha256_blocks_accelerated(std::uint32_t state[8], const std::uint8_t* data,
                               std::uint64_t blocks) {
  sha256_blocks_portable(state, data, blocks);
}

bool sha256_accelerated_available() { return false; }

}  // namespace installer

#endif
