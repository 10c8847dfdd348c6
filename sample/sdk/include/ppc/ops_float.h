// Floating-point (double and single precision) arithmetic, conversions, moves,
// compares and FPSCR moves.
//
// Arithmetic rounds as FPSCR[RN] says and records what the processor records: the
// exception bits (FX, the VX causes, OX, UX, ZX, XX and the summaries VX and FEX), FR, FI
// and the result class FPRF (see ppc/float_support.h for how). A record form copies
// FPSCR FX, FEX, VX, OX into CR1.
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

// A-form arithmetic: frD = frA op frB (or frC), or frA * frC +- frB for the fused forms.
template <u32 Kind>
PPC_INLINE void binary(Context& c, int d, int a, int b, int rc) {
  const double r = arith<Kind>(c, c.fpr[a].ps0, c.fpr[b].ps0);
  if constexpr ((Kind & fpop::kSingle) != 0) set_single(c, d, r, rc);
  else set_double(c, d, r, rc);
}
template <u32 Kind>
PPC_INLINE void fused(Context& c, int d, int a, int cc, int b, int rc) {
  const double r = arith<Kind>(c, c.fpr[a].ps0, c.fpr[cc].ps0, c.fpr[b].ps0);
  if constexpr ((Kind & fpop::kSingle) != 0) set_single(c, d, r, rc);
  else set_double(c, d, r, rc);
}

}  // namespace detail

namespace op {

namespace fp = detail::fpop;

// ---- Double precision (A-form: frD, frA, [frC,] [frB,] rc) ----
PPC_INLINE void fadd(Context& c, int d, int a, int b, int rc) { detail::binary<fp::kAdd>(c, d, a, b, rc); }
PPC_INLINE void fsub(Context& c, int d, int a, int b, int rc) { detail::binary<fp::kSub>(c, d, a, b, rc); }
PPC_INLINE void fmul(Context& c, int d, int a, int cc, int rc) { detail::binary<fp::kMul>(c, d, a, cc, rc); }
PPC_INLINE void fdiv(Context& c, int d, int a, int b, int rc) { detail::binary<fp::kDiv>(c, d, a, b, rc); }
PPC_INLINE void fmadd(Context& c, int d, int a, int cc, int b, int rc) { detail::fused<fp::kMadd>(c, d, a, cc, b, rc); }
PPC_INLINE void fmsub(Context& c, int d, int a, int cc, int b, int rc) { detail::fused<fp::kMsub>(c, d, a, cc, b, rc); }
// The negated forms negate the rounded result; a NaN passes with its sign unchanged.
PPC_INLINE void fnmadd(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<fp::kMadd | fp::kNegate>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmsub(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<fp::kMsub | fp::kNegate>(c, d, a, cc, b, rc);
}
// frD = frA >= 0 ? frC : frB; a NaN in frA selects frB. Bits are moved unchanged.
PPC_INLINE void fsel(Context& c, int d, int a, int cc, int b, int rc) {
  const u64 r = bits_of(c.fpr[a].ps0 >= 0.0 ? c.fpr[cc].ps0 : c.fpr[b].ps0);
  detail::set_bits(c, d, r, rc);
}
// Reciprocal square root estimate. The processor's estimates are accurate to 1/4096;
// this gives the correctly rounded value, far inside that bound. Special cases follow
// the processor: 1/sqrt(-0) = -Inf, 1/sqrt of a negative number = the default NaN.
PPC_INLINE void frsqrte(Context& c, int d, int b, int rc) {
  detail::set_double(c, d, detail::arith<fp::kRecipSqrt>(c, c.fpr[b].ps0), rc);
}

// ---- Single precision ----
PPC_INLINE void fadds(Context& c, int d, int a, int b, int rc) { detail::binary<fp::kAdd | fp::kSingle>(c, d, a, b, rc); }
PPC_INLINE void fsubs(Context& c, int d, int a, int b, int rc) { detail::binary<fp::kSub | fp::kSingle>(c, d, a, b, rc); }
PPC_INLINE void fmuls(Context& c, int d, int a, int cc, int rc) { detail::binary<fp::kMul | fp::kSingle>(c, d, a, cc, rc); }
PPC_INLINE void fdivs(Context& c, int d, int a, int b, int rc) { detail::binary<fp::kDiv | fp::kSingle>(c, d, a, b, rc); }
PPC_INLINE void fmadds(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<fp::kMadd | fp::kSingle>(c, d, a, cc, b, rc);
}
PPC_INLINE void fmsubs(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<fp::kMsub | fp::kSingle>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmadds(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<fp::kMadd | fp::kSingle | fp::kNegate>(c, d, a, cc, b, rc);
}
PPC_INLINE void fnmsubs(Context& c, int d, int a, int cc, int b, int rc) {
  detail::fused<fp::kMsub | fp::kSingle | fp::kNegate>(c, d, a, cc, b, rc);
}
// Reciprocal estimate, single precision (see frsqrte for its precision); 1/±0 = ±Inf.
PPC_INLINE void fres(Context& c, int d, int b, int rc) {
  detail::set_single(c, d, detail::arith<fp::kRecip | fp::kSingle>(c, c.fpr[b].ps0), rc);
}
PPC_INLINE void frsp(Context& c, int d, int b, int rc) {
  detail::set_single(c, d, detail::arith<fp::kRound | fp::kSingle>(c, c.fpr[b].ps0), rc);
}

// ---- Conversions to integer ----
// fctiw rounds by FPSCR RN; fctiwz toward zero.
PPC_INLINE void fctiw(Context& c, int d, int b, int rc) {
  const double x = c.fpr[b].ps0;
  const u64 r = detail::convert_word<false>(c, x);
  detail::note<fp::kConvert>(c, x, 0.0, 0.0);
  detail::set_bits(c, d, r, rc);
}
PPC_INLINE void fctiwz(Context& c, int d, int b, int rc) {
  const double x = c.fpr[b].ps0;
  const u64 r = detail::convert_word<true>(c, x);
  detail::note<fp::kConvertZ>(c, x, 0.0, 0.0);
  detail::set_bits(c, d, r, rc);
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
// Each first brings the FPSCR up to date (sync_fpscr), so that a write overrides what
// earlier ops recorded; a write of RN changes the host's rounding mode with it.
//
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
PPC_INLINE void mtfsb0(Context& c, int bit, int rc) {
  sync_fpscr(c);
  const u32 rn = c.fpscr & fpscr::kRN;
  c.fpscr = detail::fpscr_summarised(c.fpscr & ~(0x80000000u >> bit));
  detail::fpscr_written(c, rn);
  if (rc) detail::set_cr1(c);
}
PPC_INLINE void mtfsb1(Context& c, int bit, int rc) {
  sync_fpscr(c);
  const u32 rn = c.fpscr & fpscr::kRN;
  const u32 m = 0x80000000u >> bit;
  if ((m & fpscr::kExceptions) && !(c.fpscr & m)) c.fpscr |= fpscr::kFX;
  c.fpscr = detail::fpscr_summarised(c.fpscr | m);
  detail::fpscr_written(c, rn);
  if (rc) detail::set_cr1(c);
}
PPC_INLINE void mtfsfi(Context& c, int crf, int imm, int rc) {
  sync_fpscr(c);
  const u32 rn = c.fpscr & fpscr::kRN;
  const int shift = 28 - 4 * crf;
  c.fpscr = detail::fpscr_summarised((c.fpscr & ~(0xFu << shift)) | (static_cast<u32>(imm) << shift));
  detail::fpscr_written(c, rn);
  if (rc) detail::set_cr1(c);
}
PPC_INLINE void mtfsf(Context& c, int fm, int b, int rc) {
  sync_fpscr(c);
  const u32 rn = c.fpscr & fpscr::kRN;
  u32 mask = 0;
  for (int i = 0; i < 8; ++i)
    if (fm & (0x80 >> i)) mask |= 0xF0000000u >> (4 * i);
  const u32 v = static_cast<u32>(bits_of(c.fpr[b].ps0));
  c.fpscr = detail::fpscr_summarised((c.fpscr & ~mask) | (v & mask));
  detail::fpscr_written(c, rn);
  if (rc) detail::set_cr1(c);
}

}  // namespace op
}  // namespace ppc
