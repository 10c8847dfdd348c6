// Floating-point (double and single precision) arithmetic, conversions, moves,
// compares and FPSCR moves.
//
// Arithmetic follows the host's IEEE arithmetic in round-to-nearest: the FPSCR rounding
// mode is honoured by fctiw only. The arithmetic ops record the exception bits (FX, the
// VX causes, OX, UX, ZX, XX and the summaries VX and FEX) but not the result class
// (FPRF) nor FR and FI; a record form copies FPSCR FX, FEX, VX, OX into CR1.
//
// As on the console processor in paired-single mode, an instruction that rounds to
// single precision (fadds ..., fres, frsp, lfs) writes its result to both halves of the
// register; double-precision results go to ps0 only.
#pragma once


#include "ppc/float_support.h"

namespace ppc {
namespace detail {

PPC_INLINE void set_double(Context& c, int d, double r, int rc) {
  c.fpr[d].ps0 = r;
  if (rc) set_cr1(c);
}
PPC_INLINE void set_single(Context& c, int d, double r, int rc) {
  c.fpr[d].ps0 = r;
  c.fpr[d].ps1 = r;
  if (rc) set_cr1(c);
}
PPC_INLINE void set_bits(Context& c, int d, u64 r, int rc) {
  c.fpr[d].ps0 = double_of(r);
  if (rc) set_cr1(c);
}

// a*c + b with one rounding.
PPC_INLINE double madd(double a, double c, double b) { return fix_nan(__builtin_fma(a, c, b), a, b, c); }
PPC_INLINE double msub(double a, double c, double b) { return fix_nan(__builtin_fma(a, c, -b), a, b, c); }
// The negated forms negate a numeric result; a NaN passes with its sign unchanged.
PPC_INLINE double nmadd(double a, double c, double b) {
  const double r = __builtin_fma(a, c, b);
  return is_nan(r) ? pick_nan(a, b, c) : -r;
}
PPC_INLINE double nmsub(double a, double c, double b) {
  const double r = __builtin_fma(a, c, -b);
  return is_nan(r) ? pick_nan(a, b, c) : -r;
}

// The 32-bit integer conversion of fctiw/fctiwz with rounding mode `mode` (FPSCR RN:
// nearest-even, toward zero, toward +Inf, toward -Inf), saturating; NaN gives
// 0x80000000. The upper word of the result is 0xFFF80000, as the console processor
// leaves it. Written without libm rounding calls, which do not inline everywhere.
PPC_INLINE u64 to_int_word(double x, u32 mode, bool* invalid = nullptr) {
  u32 w;
  if (is_nan(x)) [[unlikely]] {
    w = 0x80000000u;
    if (invalid) *invalid = true;
  } else if (x >= 2147483648.0) {
    w = 0x7FFFFFFFu;
    if (invalid) *invalid = true;
  } else if (x <= -2147483649.0) {
    w = 0x80000000u;
    if (invalid) *invalid = true;
  } else {
    s64 t = static_cast<s64>(x);  // toward zero
    const double frac = x - static_cast<double>(t);  // exact
    switch (mode) {
      case 0:
        if (frac > 0.5 || (frac == 0.5 && (t & 1))) ++t;
        else if (frac < -0.5 || (frac == -0.5 && (t & 1))) --t;
        break;
      case 1: break;
      case 2: if (frac > 0.0) ++t; break;
      default: if (frac < 0.0) --t; break;
    }
    w = t > INT32_MAX ? 0x7FFFFFFFu : t < INT32_MIN ? 0x80000000u : static_cast<u32>(t);
    if (invalid && (t > INT32_MAX || t < INT32_MIN)) *invalid = true;
  }
  return 0xFFF8000000000000ull | w;
}

// fctiw/fctiwz of a value that may not fit: a NaN or a saturated result is VXCVI (and
// VXSNAN for a signalling NaN) without XX, so the host's inexact flag from the
// conversion is dropped: the flags are put back as they were before it. A function of
// its operands only (the flags end as they would without it, or with what the in-range
// conversion sets), so the call is a plain computation for the optimiser.
struct EdgeWord {
  u64 word;
  u32 bits;
};
PPC_COLD_CONST inline EdgeWord to_int_word_edge(double x, u32 mode) {
  const u32 saved = host_flags();
  bool bad = false;
  const u64 r = to_int_word(x, mode, &bad);
  if (!bad) return {r, 0u};
  restore_host_flags(saved);
  return {r, fpscr::kVXCVI | (is_snan(x) ? fpscr::kVXSNAN : 0u)};
}

PPC_INLINE u64 convert_word(Context& c, double x, u32 mode) {
  if (x > -2147483648.0 && x < 2147483647.0) [[likely]]
    return to_int_word(x, mode);
  const EdgeWord e = to_int_word_edge(x, mode);
  raise(c, e.bits);
  return e.word;
}

}  // namespace detail

namespace op {

// ---- Double precision (A-form: frD, frA, [frC,] [frB,] rc) ----
// Each op checks its result for a NaN only: the invalid-operation bits come from that
// (rare) path, every other exception bit from the host's flags (detail::host_exceptions).
PPC_INLINE void fadd(Context& c, int d, int a, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[b].ps0;
  const double r = detail::fix_nan(x + y, x, y, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, y, y, fpscr::kVXISI);
  detail::set_double(c, d, r, rc);
}
PPC_INLINE void fsub(Context& c, int d, int a, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[b].ps0;
  const double r = detail::fix_nan(x - y, x, y, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, y, y, fpscr::kVXISI);
  detail::set_double(c, d, r, rc);
}
PPC_INLINE void fmul(Context& c, int d, int a, int cc, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[cc].ps0;
  const double r = detail::fix_nan(x * y, x, y, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, y, y, fpscr::kVXIMZ);
  if (__builtin_fabs(r) == detail::kMinNormalDouble) [[unlikely]] detail::tiny_mul(c, x, y, r);
  detail::set_double(c, d, r, rc);
}
PPC_INLINE void fdiv(Context& c, int d, int a, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[b].ps0;
  const double r = detail::fix_nan(x / y, x, y, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid_div(c, x, y);
  if (__builtin_fabs(r) == detail::kMinNormalDouble) [[unlikely]] detail::tiny_div(c, x, y, r);
  detail::set_double(c, d, r, rc);
}

}  // namespace op

namespace detail {
// The four fused forms, double (single = false) or single precision.
template <double (*Fused)(double, double, double), bool Single>
PPC_INLINE void fused(Context& c, int d, int a, int cc, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[cc].ps0, z = c.fpr[b].ps0;
  const double r = Fused(x, y, z);
  if (is_nan(r)) [[unlikely]] invalid_fma(c, x, y, z);
  if constexpr (Single) {
    const double s = round_single(r);
    if (__builtin_fabs(s) == kMinNormalSingle) [[unlikely]] tiny_single(c, r);
    set_single(c, d, s, rc);
  } else {
    set_double(c, d, r, rc);
  }
}
}  // namespace detail

namespace op {

PPC_INLINE void fmadd(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::madd, false>(c, d, a, cc, b, rc);
}
PPC_INLINE void fmsub(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::msub, false>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmadd(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::nmadd, false>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmsub(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::nmsub, false>(c, d, a, cc, b, rc);
}
// frD = frA >= 0 ? frC : frB; a NaN in frA selects frB. Bits are moved unchanged.
PPC_INLINE void fsel(Context& c, int d, int a, int cc, int b, int rc) {
  const u64 r = bits_of(c.fpr[a].ps0 >= 0.0 ? c.fpr[cc].ps0 : c.fpr[b].ps0);
  detail::set_bits(c, d, r, rc);
}
// Reciprocal square root estimate (see detail::recip_sqrt for its precision).
PPC_INLINE void frsqrte(Context& c, int d, int b, int rc) {
  const double x = c.fpr[b].ps0;
  const double r = detail::recip_sqrt(x);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, x, x, fpscr::kVXSQRT);
  detail::set_double(c, d, r, rc);
}

// ---- Single precision ----
PPC_INLINE void fadds(Context& c, int d, int a, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[b].ps0;
  const double r = detail::s_add(x, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, y, y, fpscr::kVXISI);
  if (__builtin_fabs(r) == detail::kMinNormalSingle) [[unlikely]] detail::tiny_single(c, x + y);
  detail::set_single(c, d, r, rc);
}
PPC_INLINE void fsubs(Context& c, int d, int a, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[b].ps0;
  const double r = detail::s_sub(x, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, y, y, fpscr::kVXISI);
  if (__builtin_fabs(r) == detail::kMinNormalSingle) [[unlikely]] detail::tiny_single(c, x - y);
  detail::set_single(c, d, r, rc);
}
PPC_INLINE void fmuls(Context& c, int d, int a, int cc, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[cc].ps0;
  const double r = detail::s_mul(x, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, y, y, fpscr::kVXIMZ);
  if (__builtin_fabs(r) == detail::kMinNormalSingle) [[unlikely]] detail::tiny_single(c, x * y);
  detail::set_single(c, d, r, rc);
}
PPC_INLINE void fdivs(Context& c, int d, int a, int b, int rc) {
  const double x = c.fpr[a].ps0, y = c.fpr[b].ps0;
  const double r = detail::s_div(x, y);
  if (detail::is_nan(r)) [[unlikely]] detail::invalid_div(c, x, y);
  if (__builtin_fabs(r) == detail::kMinNormalSingle) [[unlikely]] detail::tiny_single(c, x / y);
  detail::set_single(c, d, r, rc);
}
PPC_INLINE void fmadds(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::madd, true>(c, d, a, cc, b, rc);
}
PPC_INLINE void fmsubs(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::msub, true>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmadds(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::nmadd, true>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmsubs(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<detail::nmsub, true>(c, d, a, cc, b, rc);
}
// Reciprocal estimate (see detail::recip for its precision), single precision.
PPC_INLINE void fres(Context& c, int d, int b, int rc) {
  const double x = c.fpr[b].ps0;
  const double r = detail::round_single(detail::recip(x));
  if (detail::is_nan(r)) [[unlikely]] detail::invalid(c, x, x, x, 0);
  detail::set_single(c, d, r, rc);
}
PPC_INLINE void frsp(Context& c, int d, int b, int rc) {
  const double x = c.fpr[b].ps0;
  if (detail::is_nan(x)) [[unlikely]] detail::invalid(c, x, x, x, 0);
  const double r = detail::round_single(x);
  if (__builtin_fabs(r) == detail::kMinNormalSingle) [[unlikely]] detail::tiny_single(c, x);
  detail::set_single(c, d, r, rc);
}

// ---- Conversions to integer ----
// fctiw rounds by FPSCR RN; fctiwz toward zero.
PPC_INLINE void fctiw(Context& c, int d, int b, int rc) {
  detail::set_bits(c, d, detail::convert_word(c, c.fpr[b].ps0, c.fpscr & fpscr::kRN), rc);
}
PPC_INLINE void fctiwz(Context& c, int d, int b, int rc) {
  detail::set_bits(c, d, detail::convert_word(c, c.fpr[b].ps0, 1), rc);
}

// ---- Moves (bits unchanged, ps0 only) ----
PPC_INLINE void fmr(Context& c, int d, int b, int rc) { detail::set_bits(c, d, bits_of(c.fpr[b].ps0), rc); }
PPC_INLINE void fneg(Context& c, int d, int b, int rc) {
  detail::set_bits(c, d, bits_of(c.fpr[b].ps0) ^ 0x8000000000000000ull, rc);
}
PPC_INLINE void fabs_(Context& c, int d, int b, int rc) {
  detail::set_bits(c, d, bits_of(c.fpr[b].ps0) & 0x7FFFFFFFFFFFFFFFull, rc);
}
PPC_INLINE void fnabs(Context& c, int d, int b, int rc) {
  detail::set_bits(c, d, bits_of(c.fpr[b].ps0) | 0x8000000000000000ull, rc);
}

// ---- Compares (crfD, frA, frB) ----
PPC_INLINE void fcmpu(Context& c, int crf, int a, int b) {
  detail::fcompare(c, crf, c.fpr[a].ps0, c.fpr[b].ps0, false);
}
PPC_INLINE void fcmpo(Context& c, int crf, int a, int b) {
  detail::fcompare(c, crf, c.fpr[a].ps0, c.fpr[b].ps0, true);
}

// ---- FPSCR moves ----
// mffs: the FPSCR in the low word; the upper word is 0xFFF80000 as fctiw leaves it.
PPC_INLINE void mffs(Context& c, int d, int rc) {
  sync_fpscr(c);
  detail::set_bits(c, d, 0xFFF8000000000000ull | c.fpscr, rc);
}
// mcrfs: copies one FPSCR field to a CR field and clears the exception bits copied.
PPC_INLINE void mcrfs(Context& c, int d, int s) {
  sync_fpscr(c);
  const int shift = 28 - 4 * s;
  c.cr[d] = static_cast<u8>((c.fpscr >> shift) & 15u);
  const u32 clear = (0xFu << shift) & (fpscr::kFX | fpscr::kExceptions);
  c.fpscr = detail::fpscr_summarised(c.fpscr & ~clear);
}
// mtfsb0/mtfsb1 (crbD is an FPSCR bit number, 0 = the most significant). FEX and VX are
// summaries and cannot be set or cleared directly.
// Each FPSCR write first takes the exceptions of earlier ops, so that it overrides them.
PPC_INLINE void mtfsb0(Context& c, int bit, int rc) {
  sync_fpscr(c);
  c.fpscr = detail::fpscr_summarised(c.fpscr & ~(0x80000000u >> bit));
  if (rc) detail::set_cr1(c);
}
PPC_INLINE void mtfsb1(Context& c, int bit, int rc) {
  sync_fpscr(c);
  const u32 m = 0x80000000u >> bit;
  if ((m & fpscr::kExceptions) && !(c.fpscr & m)) c.fpscr |= fpscr::kFX;
  c.fpscr = detail::fpscr_summarised(c.fpscr | m);
  if (rc) detail::set_cr1(c);
}
PPC_INLINE void mtfsfi(Context& c, int crf, int imm, int rc) {
  sync_fpscr(c);
  const int shift = 28 - 4 * crf;
  c.fpscr = detail::fpscr_summarised((c.fpscr & ~(0xFu << shift)) | (static_cast<u32>(imm) << shift));
  if (rc) detail::set_cr1(c);
}
PPC_INLINE void mtfsf(Context& c, int fm, int b, int rc) {
  sync_fpscr(c);
  u32 mask = 0;
  for (int i = 0; i < 8; ++i)
    if (fm & (0x80 >> i)) mask |= 0xF0000000u >> (4 * i);
  const u32 v = static_cast<u32>(bits_of(c.fpr[b].ps0));
  c.fpscr = detail::fpscr_summarised((c.fpscr & ~mask) | (v & mask));
  if (rc) detail::set_cr1(c);
}

}  // namespace op
}  // namespace ppc
