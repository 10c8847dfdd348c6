// Paired-single arithmetic: both halves of a register, each rounded to single precision
// in the guest's rounding mode. Each half follows the scalar single-precision rules
// (NaNs, exception bits, tininess); the exception bits of both halves are recorded, and
// FR, FI and FPRF describe ps0, or the sum of ps_sum0 and ps_sum1, wherever it lands.
#pragma once

#include "ppc/float_support.h"

namespace ppc {
namespace detail {

PPC_INLINE void set_pair(Context& c, int d, double p0, double p1, int rc) {
  c.fpr[d].ps0 = p0;
  c.fpr[d].ps1 = p1;
  if (rc) set_cr1(c);
}

// frD = {x0 op y0 (+ z0), x1 op y1 (+ z1)}.
template <u32 Kind>
PPC_INLINE void pair(Context& c, int d, double x0, double y0, double z0, double x1, double y1, double z1, int rc) {
  constexpr u32 kind = Kind | fpop::kSingle;
  const double p0 = arith<kind>(c, x0, y0, z0);
  const double p1 = compute(kind, x1, y1, z1, c);
  set_pair(c, d, p0, p1, rc);
}
template <u32 Kind>
PPC_INLINE void pair(Context& c, int d, double x0, double y0, double x1, double y1, int rc) {
  pair<Kind>(c, d, x0, y0, 0.0, x1, y1, 0.0, rc);
}

}  // namespace detail

namespace op {

namespace fp = detail::fpop;

// ---- Two operands (frD, frA, frB, rc) ----
PPC_INLINE void ps_add(Context& c, int d, int a, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[b];
  detail::pair<fp::kAdd>(c, d, x.ps0, y.ps0, x.ps1, y.ps1, rc);
}
PPC_INLINE void ps_sub(Context& c, int d, int a, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[b];
  detail::pair<fp::kSub>(c, d, x.ps0, y.ps0, x.ps1, y.ps1, rc);
}
PPC_INLINE void ps_div(Context& c, int d, int a, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[b];
  detail::pair<fp::kDiv>(c, d, x.ps0, y.ps0, x.ps1, y.ps1, rc);
}

// ---- Multiplies (frD, frA, frC, rc) ----
PPC_INLINE void ps_mul(Context& c, int d, int a, int cc, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc];
  detail::pair<fp::kMul>(c, d, x.ps0, y.ps0, x.ps1, y.ps1, rc);
}
PPC_INLINE void ps_muls0(Context& c, int d, int a, int cc, int rc) {
  const PairedSingle x = c.fpr[a];
  const double y = c.fpr[cc].ps0;
  detail::pair<fp::kMul>(c, d, x.ps0, y, x.ps1, y, rc);
}
PPC_INLINE void ps_muls1(Context& c, int d, int a, int cc, int rc) {
  const PairedSingle x = c.fpr[a];
  const double y = c.fpr[cc].ps1;
  detail::pair<fp::kMul>(c, d, x.ps0, y, x.ps1, y, rc);
}

// ---- Three operands (frD, frA, frC, frB, rc): frA * frC +- frB, negated after rounding
// in the nm forms ----
PPC_INLINE void ps_madd(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::pair<fp::kMadd>(c, d, x.ps0, y.ps0, z.ps0, x.ps1, y.ps1, z.ps1, rc);
}
PPC_INLINE void ps_msub(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::pair<fp::kMsub>(c, d, x.ps0, y.ps0, z.ps0, x.ps1, y.ps1, z.ps1, rc);
}
PPC_INLINE void ps_nmadd(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::pair<fp::kMadd | fp::kNegate>(c, d, x.ps0, y.ps0, z.ps0, x.ps1, y.ps1, z.ps1, rc);
}
PPC_INLINE void ps_nmsub(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::pair<fp::kMsub | fp::kNegate>(c, d, x.ps0, y.ps0, z.ps0, x.ps1, y.ps1, z.ps1, rc);
}
PPC_INLINE void ps_madds0(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], z = c.fpr[b];
  const double y = c.fpr[cc].ps0;
  detail::pair<fp::kMadd>(c, d, x.ps0, y, z.ps0, x.ps1, y, z.ps1, rc);
}
PPC_INLINE void ps_madds1(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], z = c.fpr[b];
  const double y = c.fpr[cc].ps1;
  detail::pair<fp::kMadd>(c, d, x.ps0, y, z.ps0, x.ps1, y, z.ps1, rc);
}
// ps_sum0: ps0 = frA.ps0 + frB.ps1, ps1 = frC.ps1. ps_sum1: ps0 = frC.ps0,
// ps1 = frA.ps0 + frB.ps1.
PPC_INLINE void ps_sum0(Context& c, int d, int a, int cc, int b, int rc) {
  const double sum = detail::arith<fp::kAdd | fp::kSingle>(c, c.fpr[a].ps0, c.fpr[b].ps1);
  detail::set_pair(c, d, sum, c.fpr[cc].ps1, rc);
}
PPC_INLINE void ps_sum1(Context& c, int d, int a, int cc, int b, int rc) {
  const double sum = detail::arith<fp::kAdd | fp::kSingle>(c, c.fpr[a].ps0, c.fpr[b].ps1);
  detail::set_pair(c, d, c.fpr[cc].ps0, sum, rc);
}
// Per half: frA >= 0 ? frC : frB (a NaN selects frB), bits unchanged.
PPC_INLINE void ps_sel(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::set_pair(c, d, x.ps0 >= 0.0 ? y.ps0 : z.ps0, x.ps1 >= 0.0 ? y.ps1 : z.ps1, rc);
}

// ---- Estimates (frD, frB, rc); precision and special cases as fres and frsqrte ----
PPC_INLINE void ps_res(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::pair<fp::kRecip>(c, d, x.ps0, 0.0, x.ps1, 0.0, rc);
}
PPC_INLINE void ps_rsqrte(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::pair<fp::kRecipSqrt>(c, d, x.ps0, 0.0, x.ps1, 0.0, rc);
}

// ---- Moves (frD, frB, rc): bits unchanged in both halves ----
PPC_INLINE void ps_mr(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::set_pair(c, d, x.ps0, x.ps1, rc);
}
PPC_INLINE void ps_neg(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::set_pair(c, d, double_of(bits_of(x.ps0) ^ 0x8000000000000000ull),
                   double_of(bits_of(x.ps1) ^ 0x8000000000000000ull), rc);
}
PPC_INLINE void ps_abs(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::set_pair(c, d, double_of(bits_of(x.ps0) & 0x7FFFFFFFFFFFFFFFull),
                   double_of(bits_of(x.ps1) & 0x7FFFFFFFFFFFFFFFull), rc);
}
PPC_INLINE void ps_nabs(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::set_pair(c, d, double_of(bits_of(x.ps0) | 0x8000000000000000ull),
                   double_of(bits_of(x.ps1) | 0x8000000000000000ull), rc);
}

// ---- Merges (frD, frA, frB, rc): the digits name the halves of frA and frB ----
PPC_INLINE void ps_merge00(Context& c, int d, int a, int b, int rc) {
  detail::set_pair(c, d, c.fpr[a].ps0, c.fpr[b].ps0, rc);
}
PPC_INLINE void ps_merge01(Context& c, int d, int a, int b, int rc) {
  detail::set_pair(c, d, c.fpr[a].ps0, c.fpr[b].ps1, rc);
}
PPC_INLINE void ps_merge10(Context& c, int d, int a, int b, int rc) {
  detail::set_pair(c, d, c.fpr[a].ps1, c.fpr[b].ps0, rc);
}
PPC_INLINE void ps_merge11(Context& c, int d, int a, int b, int rc) {
  detail::set_pair(c, d, c.fpr[a].ps1, c.fpr[b].ps1, rc);
}

// ---- Compares (crfD, frA, frB) on one half ----
PPC_INLINE void ps_cmpu0(Context& c, int crf, int a, int b) {
  detail::fcompare(c, crf, c.fpr[a].ps0, c.fpr[b].ps0, false);
}
PPC_INLINE void ps_cmpo0(Context& c, int crf, int a, int b) {
  detail::fcompare(c, crf, c.fpr[a].ps0, c.fpr[b].ps0, true);
}
PPC_INLINE void ps_cmpu1(Context& c, int crf, int a, int b) {
  detail::fcompare(c, crf, c.fpr[a].ps1, c.fpr[b].ps1, false);
}
PPC_INLINE void ps_cmpo1(Context& c, int crf, int a, int b) {
  detail::fcompare(c, crf, c.fpr[a].ps1, c.fpr[b].ps1, true);
}

}  // namespace op
}  // namespace ppc
