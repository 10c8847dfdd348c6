// Paired-single arithmetic: both halves of a register, each rounded to single
// precision. NaNs propagate per half as in the scalar instructions.
#pragma once

#include "ppc/float_support.h"

namespace ppc {
namespace detail {

PPC_INLINE void set_pair(Context& c, int d, double p0, double p1, int rc) {
  c.fpr[d].ps0 = p0;
  c.fpr[d].ps1 = p1;
  if (rc) set_cr1(c);
}
}  // namespace detail

namespace op {

// ---- Two operands (frD, frA, frB, rc) ----
PPC_INLINE void ps_add(Context& c, int d, int a, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[b];
  detail::set_pair(c, d, detail::s_add(x.ps0, y.ps0), detail::s_add(x.ps1, y.ps1), rc);
}
PPC_INLINE void ps_sub(Context& c, int d, int a, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[b];
  detail::set_pair(c, d, detail::s_sub(x.ps0, y.ps0), detail::s_sub(x.ps1, y.ps1), rc);
}
PPC_INLINE void ps_div(Context& c, int d, int a, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[b];
  detail::set_pair(c, d, detail::s_div(x.ps0, y.ps0), detail::s_div(x.ps1, y.ps1), rc);
}

// ---- Multiplies (frD, frA, frC, rc) ----
PPC_INLINE void ps_mul(Context& c, int d, int a, int cc, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc];
  detail::set_pair(c, d, detail::s_mul(x.ps0, y.ps0), detail::s_mul(x.ps1, y.ps1), rc);
}
PPC_INLINE void ps_muls0(Context& c, int d, int a, int cc, int rc) {
  const PairedSingle x = c.fpr[a];
  const double y = c.fpr[cc].ps0;
  detail::set_pair(c, d, detail::s_mul(x.ps0, y), detail::s_mul(x.ps1, y), rc);
}
PPC_INLINE void ps_muls1(Context& c, int d, int a, int cc, int rc) {
  const PairedSingle x = c.fpr[a];
  const double y = c.fpr[cc].ps1;
  detail::set_pair(c, d, detail::s_mul(x.ps0, y), detail::s_mul(x.ps1, y), rc);
}

// ---- Three operands (frD, frA, frC, frB, rc) ----
PPC_INLINE void ps_madd(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::set_pair(c, d, detail::round_single(detail::madd(x.ps0, y.ps0, z.ps0)),
                   detail::round_single(detail::madd(x.ps1, y.ps1, z.ps1)), rc);
}
PPC_INLINE void ps_msub(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::set_pair(c, d, detail::round_single(detail::msub(x.ps0, y.ps0, z.ps0)),
                   detail::round_single(detail::msub(x.ps1, y.ps1, z.ps1)), rc);
}
PPC_INLINE void ps_nmadd(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::set_pair(c, d, detail::round_single(detail::nmadd(x.ps0, y.ps0, z.ps0)),
                   detail::round_single(detail::nmadd(x.ps1, y.ps1, z.ps1)), rc);
}
PPC_INLINE void ps_nmsub(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::set_pair(c, d, detail::round_single(detail::nmsub(x.ps0, y.ps0, z.ps0)),
                   detail::round_single(detail::nmsub(x.ps1, y.ps1, z.ps1)), rc);
}
PPC_INLINE void ps_madds0(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], z = c.fpr[b];
  const double y = c.fpr[cc].ps0;
  detail::set_pair(c, d, detail::round_single(detail::madd(x.ps0, y, z.ps0)),
                   detail::round_single(detail::madd(x.ps1, y, z.ps1)), rc);
}
PPC_INLINE void ps_madds1(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], z = c.fpr[b];
  const double y = c.fpr[cc].ps1;
  detail::set_pair(c, d, detail::round_single(detail::madd(x.ps0, y, z.ps0)),
                   detail::round_single(detail::madd(x.ps1, y, z.ps1)), rc);
}
// ps_sum0: ps0 = frA.ps0 + frB.ps1, ps1 = frC.ps1. ps_sum1: ps0 = frC.ps0,
// ps1 = frA.ps0 + frB.ps1.
PPC_INLINE void ps_sum0(Context& c, int d, int a, int cc, int b, int rc) {
  const double sum = detail::s_add(c.fpr[a].ps0, c.fpr[b].ps1);
  detail::set_pair(c, d, sum, c.fpr[cc].ps1, rc);
}
PPC_INLINE void ps_sum1(Context& c, int d, int a, int cc, int b, int rc) {
  const double sum = detail::s_add(c.fpr[a].ps0, c.fpr[b].ps1);
  detail::set_pair(c, d, c.fpr[cc].ps0, sum, rc);
}
// Per half: frA >= 0 ? frC : frB (a NaN selects frB), bits unchanged.
PPC_INLINE void ps_sel(Context& c, int d, int a, int cc, int b, int rc) {
  const PairedSingle x = c.fpr[a], y = c.fpr[cc], z = c.fpr[b];
  detail::set_pair(c, d, x.ps0 >= 0.0 ? y.ps0 : z.ps0, x.ps1 >= 0.0 ? y.ps1 : z.ps1, rc);
}

// ---- Estimates (frD, frB, rc); precision as detail::recip / detail::recip_sqrt ----
PPC_INLINE void ps_res(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::set_pair(c, d, detail::round_single(detail::recip(x.ps0)), detail::round_single(detail::recip(x.ps1)), rc);
}
PPC_INLINE void ps_rsqrte(Context& c, int d, int b, int rc) {
  const PairedSingle x = c.fpr[b];
  detail::set_pair(c, d, detail::round_single(detail::recip_sqrt(x.ps0)),
                   detail::round_single(detail::recip_sqrt(x.ps1)), rc);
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
