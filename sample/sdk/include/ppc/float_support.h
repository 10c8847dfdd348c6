// Helpers shared by the floating-point and paired-single ops: NaN propagation as the
// processor does it, rounding to single precision, the exact single<->double moves of
// loads and stores, FPSCR bookkeeping.
#pragma once

#if !defined(__x86_64__) && !defined(__i386__)
#include <cfenv>
#endif

#include "ppc/context.h"

namespace ppc::detail {

inline constexpr u64 kDefaultNan = 0x7FF8000000000000ull;  // the processor's generated QNaN
inline constexpr u64 kQuietBit = 0x0008000000000000ull;

PPC_INLINE bool is_nan(double d) { return __builtin_isnan(d); }
PPC_INLINE bool is_snan(double d) { return is_nan(d) && !(bits_of(d) & kQuietBit); }

// The NaN an arithmetic instruction delivers: the first NaN operand in the
// instruction's precedence order, quieted; when no operand is a NaN (an invalid
// operation such as Inf - Inf), the default QNaN. The host would give a QNaN with the
// sign bit set, or the wrong operand's payload.
PPC_COLD_CONST inline double pick_nan(double x, double y, double z) {
  if (is_nan(x)) return double_of(bits_of(x) | kQuietBit);
  if (is_nan(y)) return double_of(bits_of(y) | kQuietBit);
  if (is_nan(z)) return double_of(bits_of(z) | kQuietBit);
  return double_of(kDefaultNan);
}

PPC_INLINE double fix_nan(double r, double x, double y, double z) {
  if (is_nan(r)) [[unlikely]]
    return pick_nan(x, y, z);
  return r;
}

PPC_INLINE double round_single(double d) { return static_cast<double>(static_cast<float>(d)); }

// Single-precision arithmetic on double operands: the exact result rounded once to
// single precision. Rounding the double result again could go wrong only where the
// double lies exactly halfway between two singles (or in the single denormal range);
// there the exact error of the operation says which way the true value lies, and a
// one-ulp nudge in that direction makes the second rounding correct.
PPC_INLINE bool single_tie_possible(double r) {
  const u64 b = bits_of(r);
  return (b & 0x1FFFFFFFull) == 0x10000000ull ||
         ((b & 0x7FF0000000000000ull) < 0x3810000000000000ull && (b << 1) != 0);
}
PPC_COLD_CONST inline double nudge(double r, double error) {
  if (error == 0.0 || is_nan(error) || !__builtin_isfinite(r)) return r;
  const bool away = (error > 0.0) == (r > 0.0);
  return double_of(bits_of(r) + (away ? 1 : -1));
}
PPC_COLD_CONST inline double add_error(double x, double y, double r) {
  const double yy = r - x;
  return (x - (r - yy)) + (y - yy);
}
PPC_INLINE double s_add(double x, double y) {
  double r = x + y;
  if (is_nan(r)) [[unlikely]] r = pick_nan(x, y, y);
  else if (single_tie_possible(r)) [[unlikely]] r = nudge(r, add_error(x, y, r));
  return round_single(r);
}
PPC_INLINE double s_sub(double x, double y) {
  double r = x - y;
  if (is_nan(r)) [[unlikely]] r = pick_nan(x, y, y);
  else if (single_tie_possible(r)) [[unlikely]] r = nudge(r, add_error(x, -y, r));
  return round_single(r);
}
PPC_INLINE double s_mul(double x, double y) {
  double r = x * y;
  if (is_nan(r)) [[unlikely]] r = pick_nan(x, y, y);
  else if (single_tie_possible(r)) [[unlikely]] r = nudge(r, __builtin_fma(x, y, -r));
  return round_single(r);
}
PPC_INLINE double s_div(double x, double y) {
  double r = x / y;
  if (is_nan(r)) [[unlikely]] {
    r = pick_nan(x, y, y);
  } else if (single_tie_possible(r)) [[unlikely]] {
    // x - r*y is exact; the true quotient lies beyond r when it has y's sign.
    const double rem = __builtin_fma(-r, y, x);
    r = nudge(r, rem == 0.0 ? 0.0 : (rem > 0.0) == (y > 0.0) ? 1.0 : -1.0);
  }
  return round_single(r);
}

// Single-precision bits to double as lfs does it: exact, and NaNs keep their payload
// and are not quieted (the host conversion would quiet a signalling NaN).
PPC_INLINE double single_to_double(u32 w) {
  if ((w & 0x7F800000u) == 0x7F800000u) [[unlikely]]
    return double_of((static_cast<u64>(w & 0x80000000u) << 32) | 0x7FF0000000000000ull |
                     (static_cast<u64>(w & 0x007FFFFFu) << 29));
  return static_cast<double>(float_of(w));
}

// Double to single-precision bits as stfs does it: bit selection without rounding for
// values in the single range, zeros, infinities and NaNs; denormalisation (truncating)
// below it; only the sign for magnitudes too small even for a denormal.
PPC_INLINE u32 double_to_single(double d) {
  const u64 x = bits_of(d);
  const u32 exp = static_cast<u32>(x >> 52) & 0x7FFu;
  if (exp > 896u || (x & 0x7FFFFFFFFFFFFFFFull) == 0) [[likely]]
    return static_cast<u32>(((x >> 32) & 0xC0000000u) | ((x >> 29) & 0x3FFFFFFFu));
  const u32 sign = static_cast<u32>(x >> 32) & 0x80000000u;
  if (exp < 874u) return sign;
  const u64 mantissa = (x & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
  return sign | static_cast<u32>(mantissa >> (926u - exp));
}

// FPSCR: recompute the summary bits VX and FEX from the individual bits.
PPC_INLINE u32 fpscr_summarised(u32 f) {
  f &= ~(fpscr::kVX | fpscr::kFEX);
  if (f & fpscr::kVXAll) f |= fpscr::kVX;
  // Enable bits 0x80..0x08 (VE OE UE ZE XE) sit 22 places below VX OX UX ZX XX.
  if ((f >> 22) & f & 0xF8u) f |= fpscr::kFEX;
  return f;
}

// Sets exception bits; FX is set when one of them goes from 0 to 1.
PPC_COLD inline void raise_now(Context& c, u32 bits) {
  if (bits & ~c.fpscr) c.fpscr |= fpscr::kFX;
  c.fpscr = fpscr_summarised(c.fpscr | bits);
}

// Exception bits an op found on its rare path: kept in Context::fpscr_pending and folded
// in by sync_fpscr, like the host's flags. So the rare paths are plain computations
// (functions of their operands) and a store, and a loop of floating-point ops holds the
// guest's registers in host registers, which a call that may write the Context would
// prevent.
PPC_INLINE void raise(Context& c, u32 bits) { c.fpscr_pending |= bits; }

// Inexact, underflow, overflow and divide-by-zero: the host's IEEE arithmetic records
// them in its own sticky flags exactly when the processor sets XX, UX, OX and ZX (with
// those exceptions disabled, as games run). Testing the flags after every op would cost
// more than the op, so they accumulate in the host register and are folded into the
// FPSCR only where the guest can see it: CR1 of a record form, mffs, mcrfs and the
// FPSCR writes (see sync_fpscr). Invalid operations are told apart in the ops' NaN
// paths instead, since the host has one flag for all their causes. The memory clobber
// orders the flag access after the stores of earlier results.
PPC_INLINE u32 host_exceptions() {
#if defined(__x86_64__) || defined(__i386__)
  u32 csr;
  asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  // MXCSR: PE 0x20, UE 0x10, OE 0x08, ZE 0x04.
  return ((csr & 0x20u) ? fpscr::kXX : 0u) | ((csr & 0x10u) ? fpscr::kUX : 0u) | ((csr & 0x08u) ? fpscr::kOX : 0u) |
         ((csr & 0x04u) ? fpscr::kZX : 0u);
#else
  asm volatile("" : : : "memory");
  const int f = std::fetestexcept(FE_INEXACT | FE_UNDERFLOW | FE_OVERFLOW | FE_DIVBYZERO);
  return ((f & FE_INEXACT) ? fpscr::kXX : 0u) | ((f & FE_UNDERFLOW) ? fpscr::kUX : 0u) |
         ((f & FE_OVERFLOW) ? fpscr::kOX : 0u) | ((f & FE_DIVBYZERO) ? fpscr::kZX : 0u);
#endif
}

// The host's exception flags as they are, and putting them back (see to_int_word_edge).
PPC_INLINE u32 host_flags() {
#if defined(__x86_64__) || defined(__i386__)
  u32 csr;
  asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  return csr;
#else
  asm volatile("" : : : "memory");
  return static_cast<u32>(std::fetestexcept(FE_ALL_EXCEPT));
#endif
}
PPC_INLINE void restore_host_flags(u32 flags) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("ldmxcsr %0" : : "m"(flags) : "memory");
#else
  std::feclearexcept(FE_ALL_EXCEPT & ~static_cast<int>(flags));
  asm volatile("" : : : "memory");
#endif
}

PPC_INLINE void clear_host_exceptions() {
#if defined(__x86_64__) || defined(__i386__)
  u32 csr;
  asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  csr &= ~0x3Fu;
  asm volatile("ldmxcsr %0" : : "m"(csr) : "memory");
#else
  asm volatile("" : : : "memory");
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

PPC_COLD inline void take_host_exceptions(Context& c, u32 bits) {
  raise_now(c, bits);
  c.fpscr_pending = 0;
  clear_host_exceptions();
}

}  // namespace ppc::detail

namespace ppc {

// Folds the exceptions the host recorded since the last call into the FPSCR. Anything
// that reads Context::fpscr from outside the ops (an exception handler, a test) calls
// this first.
PPC_INLINE void sync_fpscr(Context& c) {
  if (const u32 bits = detail::host_exceptions() | c.fpscr_pending) [[unlikely]]
    detail::take_host_exceptions(c, bits);
}

// Forgets exceptions the host recorded outside guest code; done before the guest starts.
PPC_INLINE void clear_host_fp_exceptions() { detail::clear_host_exceptions(); }

}  // namespace ppc

namespace ppc::detail {

PPC_INLINE void set_cr1(Context& c) {
  sync_fpscr(c);
  c.cr[1] = static_cast<u8>(c.fpscr >> 28);
}

// The invalid-operation bits of an arithmetic op whose result is a NaN: VXSNAN for a
// signalling NaN operand, and `cause` (VXISI, VXIMZ, VXZDZ, VXIDI, VXSQRT) when no
// operand is a NaN, that is when the operation itself was invalid.
PPC_COLD_CONST inline u32 invalid_bits(double x, double y, double z, u32 cause) {
  u32 bits = 0;
  if (is_snan(x) || is_snan(y) || is_snan(z)) bits |= fpscr::kVXSNAN;
  if (!is_nan(x) && !is_nan(y) && !is_nan(z)) bits |= cause;
  return bits;
}
PPC_INLINE void invalid(Context& c, double x, double y, double z, u32 cause) {
  raise(c, invalid_bits(x, y, z, cause));
}
// Tininess: the processor judges it before rounding, the host after. A result that
// rounded up to the smallest normal number from below it underflowed here, but not on
// the host; these catch that edge (the host's inexact flag is set all the same).
inline constexpr double kMinNormalSingle = 0x1p-126;
inline constexpr double kMinNormalDouble = 0x1p-1022;
PPC_COLD_CONST inline u32 tiny_single_bits(double unrounded) {
  return __builtin_fabs(unrounded) < kMinNormalSingle ? fpscr::kUX : 0u;
}
PPC_INLINE void tiny_single(Context& c, double unrounded) { raise(c, tiny_single_bits(unrounded)); }
// r = x * y or x / y rounded to the smallest normal; `error` is the exact value minus r.
PPC_INLINE u32 tiny_double_bits(double r, double error) {
  return error != 0.0 && (error > 0.0) != (r > 0.0) ? fpscr::kUX : 0u;
}
PPC_COLD_CONST inline u32 tiny_mul_bits(double x, double y, double r) {
  return tiny_double_bits(r, __builtin_fma(x, y, -r));
}
PPC_COLD_CONST inline u32 tiny_div_bits(double x, double y, double r) {
  const double rem = __builtin_fma(-r, y, x);  // exact: x - r*y
  return tiny_double_bits(r, (rem > 0.0) == (y > 0.0) ? 1.0 : rem == 0.0 ? 0.0 : -1.0);
}
PPC_INLINE void tiny_mul(Context& c, double x, double y, double r) { raise(c, tiny_mul_bits(x, y, r)); }
PPC_INLINE void tiny_div(Context& c, double x, double y, double r) { raise(c, tiny_div_bits(x, y, r)); }

PPC_INLINE void invalid_div(Context& c, double x, double y) {
  invalid(c, x, y, y, x == 0.0 ? fpscr::kVXZDZ : fpscr::kVXIDI);
}
// a*c + b: infinity times zero is VXIMZ even when b is a NaN; otherwise an infinite
// product meeting an infinity of the other sign is VXISI.
PPC_COLD_CONST inline u32 invalid_fma_bits(double a, double cc, double b) {
  const bool imz = (__builtin_isinf(a) && cc == 0.0) || (a == 0.0 && __builtin_isinf(cc));
  return invalid_bits(a, cc, b, imz ? 0u : fpscr::kVXISI) | (imz ? fpscr::kVXIMZ : 0u);
}
PPC_INLINE void invalid_fma(Context& c, double a, double cc, double b) { raise(c, invalid_fma_bits(a, cc, b)); }

// Result of an ordered or unordered compare: CR field and FPSCR FPCC; VXSNAN for a
// signalling NaN and, for the ordered compare, VXVC for any NaN (for a signalling one
// only while invalid-operation exceptions are disabled).
PPC_INLINE void fcompare(Context& c, int crf, double a, double b, bool ordered) {
  u8 f;
  if (a < b) f = kCrLt;
  else if (a > b) f = kCrGt;
  else if (a == b) f = kCrEq;
  else [[unlikely]] {
    f = kCrSo;  // unordered
    u32 bits = 0;
    const bool snan = is_snan(a) || is_snan(b);
    if (snan) bits |= fpscr::kVXSNAN;
    if (ordered && (!snan || !(c.fpscr & fpscr::kVE))) bits |= fpscr::kVXVC;
    if (bits) raise(c, bits);
  }
  c.cr[crf] = f;
  c.fpscr = (c.fpscr & ~fpscr::kFPCC) | (static_cast<u32>(f) << 12);
}

// 1/x and 1/sqrt(x). The processor's reciprocal estimates are accurate to 1/4096; these
// give the correctly rounded value, far inside that bound. Special cases follow the
// processor: 1/±0 = ±Inf, 1/sqrt(-0) = -Inf, 1/sqrt of a negative number = default NaN.
PPC_INLINE double recip(double x) { return fix_nan(1.0 / x, x, x, x); }
PPC_INLINE double recip_sqrt(double x) {
  if (x < 0.0) [[unlikely]]
    return double_of(kDefaultNan);
  return fix_nan(1.0 / __builtin_sqrt(x), x, x, x);
}

}  // namespace ppc::detail
