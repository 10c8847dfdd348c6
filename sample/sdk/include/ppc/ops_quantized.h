// Quantized paired-single loads and stores (psq_l, psq_st and their update and indexed
// forms). The GQR named by the instruction's I field gives, for loads, the type in bits
// 16-18 and the scale in bits 24-29; for stores, the type in bits 0-2 and the scale in
// bits 8-13. Types: 0 float, 4 u8, 5 u16, 6 s8, 7 s16 (1-3 are reserved and treated as
// float). The scale is a 6-bit signed number s: a load gives value * 2^-s, a store
// writes value * 2^s converted toward zero and clamped to the type's range (a NaN
// stores 0). The float type ignores the scale. W = 1 moves ps0 only; a load then sets
// ps1 to 1.0.
#pragma once

#include "ppc/float_support.h"
#include "ppc/memory.h"
#include "ppc/ops_integer.h"

namespace ppc {
namespace detail {

// 2^-s and 2^s for every 6-bit scale field value s (0..31 positive, 32..63 negative).
struct QuantScales {
  double dequant[64];
  double quant[64];
};
inline constexpr QuantScales kQuantScales = [] {
  QuantScales t{};
  for (int f = 0; f < 64; ++f) {
    const int s = f < 32 ? f : f - 64;
    double p = 1.0;
    for (int i = 0; i < (s < 0 ? -s : s); ++i) p *= 2.0;
    t.dequant[f] = s < 0 ? p : 1.0 / p;
    t.quant[f] = s < 0 ? 1.0 / p : p;
  }
  return t;
}();

PPC_INLINE u32 quant_size(u32 type) { return type == 4 || type == 6 ? 1u : type == 5 || type == 7 ? 2u : 4u; }

template <class M>
PPC_INLINE double dequantize(Context& c, u8* base, u32 ea, u32 type, u32 scale) {
  switch (type) {
    case 4: return static_cast<double>(M::template read<u8>(c, base, ea)) * kQuantScales.dequant[scale];
    case 5: return static_cast<double>(M::template read<u16>(c, base, ea)) * kQuantScales.dequant[scale];
    case 6: return static_cast<double>(static_cast<s8>(M::template read<u8>(c, base, ea))) * kQuantScales.dequant[scale];
    case 7: return static_cast<double>(static_cast<s16>(M::template read<u16>(c, base, ea))) * kQuantScales.dequant[scale];
    default: return single_to_double(M::template read<u32>(c, base, ea));
  }
}

PPC_INLINE s32 clamp_to(double v, double lo, double hi) {
  if (v >= hi) return static_cast<s32>(hi);
  if (v <= lo) return static_cast<s32>(lo);
  if (is_nan(v)) [[unlikely]]
    return 0;
  return static_cast<s32>(v);  // toward zero
}

template <class M>
PPC_INLINE void quantize(Context& c, u8* base, u32 ea, u32 type, u32 scale, double v) {
  const double q = v * kQuantScales.quant[scale];
  switch (type) {
    case 4: M::template write<u8>(c, base, ea, static_cast<u8>(clamp_to(q, 0.0, 255.0))); break;
    case 5: M::template write<u16>(c, base, ea, static_cast<u16>(clamp_to(q, 0.0, 65535.0))); break;
    case 6: M::template write<u8>(c, base, ea, static_cast<u8>(clamp_to(q, -128.0, 127.0))); break;
    case 7: M::template write<u16>(c, base, ea, static_cast<u16>(clamp_to(q, -32768.0, 32767.0))); break;
    default: M::template write<u32>(c, base, ea, double_to_single(v)); break;
  }
}

template <class M>
PPC_INLINE void psq_load(Context& c, u8* base, int d, u32 ea, int w, int i) {
  const u32 gqr = c.gqr[i];
  const u32 type = (gqr >> 16) & 7u;
  const u32 scale = (gqr >> 24) & 63u;
  const double p0 = dequantize<M>(c, base, ea, type, scale);
  const double p1 = w ? 1.0 : dequantize<M>(c, base, ea + quant_size(type), type, scale);
  c.fpr[d].ps0 = p0;
  c.fpr[d].ps1 = p1;
}

template <class M>
PPC_INLINE void psq_store(Context& c, u8* base, int s, u32 ea, int w, int i) {
  const u32 gqr = c.gqr[i];
  const u32 type = gqr & 7u;
  const u32 scale = (gqr >> 8) & 63u;
  quantize<M>(c, base, ea, type, scale, c.fpr[s].ps0);
  if (!w) quantize<M>(c, base, ea + quant_size(type), type, scale, c.fpr[s].ps1);
}

}  // namespace detail

namespace op {

// D form: (frD, rA, d, W, I); indexed: (frD, rA, rB, W, I).
template <class M>
PPC_INLINE void psq_l(Context& c, u8* base, int d, int a, int off, int w, int i) {
  detail::psq_load<M>(c, base, d, detail::gpr_or_zero(c, a) + static_cast<u32>(off), w, i);
}
template <class M>
PPC_INLINE void psq_lu(Context& c, u8* base, int d, int a, int off, int w, int i) {
  const u32 ea = c.gpr[a] + static_cast<u32>(off);
  detail::psq_load<M>(c, base, d, ea, w, i);
  c.gpr[a] = ea;
}
template <class M>
PPC_INLINE void psq_lx(Context& c, u8* base, int d, int a, int b, int w, int i) {
  detail::psq_load<M>(c, base, d, detail::gpr_or_zero(c, a) + c.gpr[b], w, i);
}
template <class M>
PPC_INLINE void psq_lux(Context& c, u8* base, int d, int a, int b, int w, int i) {
  const u32 ea = c.gpr[a] + c.gpr[b];
  detail::psq_load<M>(c, base, d, ea, w, i);
  c.gpr[a] = ea;
}
template <class M>
PPC_INLINE void psq_st(Context& c, u8* base, int s, int a, int off, int w, int i) {
  detail::psq_store<M>(c, base, s, detail::gpr_or_zero(c, a) + static_cast<u32>(off), w, i);
}
template <class M>
PPC_INLINE void psq_stu(Context& c, u8* base, int s, int a, int off, int w, int i) {
  const u32 ea = c.gpr[a] + static_cast<u32>(off);
  detail::psq_store<M>(c, base, s, ea, w, i);
  c.gpr[a] = ea;
}
template <class M>
PPC_INLINE void psq_stx(Context& c, u8* base, int s, int a, int b, int w, int i) {
  detail::psq_store<M>(c, base, s, detail::gpr_or_zero(c, a) + c.gpr[b], w, i);
}
template <class M>
PPC_INLINE void psq_stux(Context& c, u8* base, int s, int a, int b, int w, int i) {
  const u32 ea = c.gpr[a] + c.gpr[b];
  detail::psq_store<M>(c, base, s, ea, w, i);
  c.gpr[a] = ea;
}

}  // namespace op
}  // namespace ppc
