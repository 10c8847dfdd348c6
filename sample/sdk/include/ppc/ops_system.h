// Special-purpose register moves, the time base, mtmsr, cache maintenance and traps.
#pragma once

#include <time.h>

#include "ppc/context.h"

namespace ppc {

// Special-purpose register numbers that have state of their own in Context.
namespace spr {
inline constexpr int kXer = 1;
inline constexpr int kLr = 8;
inline constexpr int kCtr = 9;
inline constexpr int kDsisr = 18;
inline constexpr int kDar = 19;
inline constexpr int kDec = 22;
inline constexpr int kSrr0 = 26;
inline constexpr int kSrr1 = 27;
inline constexpr int kTbl = 268;  // read
inline constexpr int kTbu = 269;  // read
inline constexpr int kSprg0 = 272;
inline constexpr int kEar = 282;
inline constexpr int kTblWrite = 284;
inline constexpr int kTbuWrite = 285;
inline constexpr int kPvr = 287;
inline constexpr int kGqr0 = 912;
inline constexpr int kHid2 = 920;
inline constexpr int kHid0 = 1008;
inline constexpr int kHid1 = 1009;
}  // namespace spr

// The time base runs at the console's 40.5 MHz (bus clock / 4), derived from the host's
// monotonic clock.
__attribute__((noinline)) inline u64 host_ticks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<u64>(now.tv_sec) * 40500000u + static_cast<u64>(now.tv_nsec) * 81u / 2000u;
}
inline u64 time_base(const Context& c) { return host_ticks() + c.tb_offset; }
inline void set_time_base(Context& c, u64 value) { c.tb_offset = value - host_ticks(); }

namespace detail {

PPC_COLD inline u32 read_spr_slow(Context& c, int n) {
  switch (n) {
    case spr::kDec: return c.dec - static_cast<u32>(time_base(c) - c.dec_written_at);
    case spr::kTbl: return static_cast<u32>(time_base(c));
    case spr::kTbu: return static_cast<u32>(time_base(c) >> 32);
    default: return c.spr[n & 1023];
  }
}

PPC_COLD inline void write_spr_slow(Context& c, int n, u32 v) {
  switch (n) {
    case spr::kDec:
      c.dec = v;
      c.dec_written_at = time_base(c);
      break;
    case spr::kTblWrite: set_time_base(c, (time_base(c) & 0xFFFFFFFF00000000ull) | v); break;
    case spr::kTbuWrite: set_time_base(c, (time_base(c) & 0xFFFFFFFFull) | (static_cast<u64>(v) << 32)); break;
    default: c.spr[n & 1023] = v; break;
  }
}

}  // namespace detail

namespace op {

// mfspr (rD, spr) and mtspr (spr, rS): the register number is a constant, so the
// switch folds to one move for the frequent registers.
PPC_INLINE void mfspr(Context& c, u8*, int d, int n) {
  u32 v;
  switch (n) {
    case spr::kXer: v = get_xer(c); break;
    case spr::kLr: v = c.lr; break;
    case spr::kCtr: v = c.ctr; break;
    case spr::kDsisr: v = c.dsisr; break;
    case spr::kDar: v = c.dar; break;
    case spr::kSrr0: v = c.srr0; break;
    case spr::kSrr1: v = c.srr1; break;
    case spr::kSprg0: case spr::kSprg0 + 1: case spr::kSprg0 + 2: case spr::kSprg0 + 3: v = c.sprg[n - spr::kSprg0]; break;
    case spr::kEar: v = c.ear; break;
    case spr::kPvr: v = c.pvr; break;
    case spr::kGqr0: case spr::kGqr0 + 1: case spr::kGqr0 + 2: case spr::kGqr0 + 3:
    case spr::kGqr0 + 4: case spr::kGqr0 + 5: case spr::kGqr0 + 6: case spr::kGqr0 + 7: v = c.gqr[n - spr::kGqr0]; break;
    case spr::kHid0: v = c.hid0; break;
    case spr::kHid1: v = c.hid1; break;
    case spr::kHid2: v = c.hid2; break;
    default: v = detail::read_spr_slow(c, n); break;
  }
  c.gpr[d] = v;
}
PPC_INLINE void mtspr(Context& c, u8*, int n, int s) {
  const u32 v = c.gpr[s];
  switch (n) {
    case spr::kXer: set_xer(c, v); break;
    case spr::kLr: c.lr = v; break;
    case spr::kCtr: c.ctr = v; break;
    case spr::kDsisr: c.dsisr = v; break;
    case spr::kDar: c.dar = v; break;
    case spr::kSrr0: c.srr0 = v; break;
    case spr::kSrr1: c.srr1 = v; break;
    case spr::kSprg0: case spr::kSprg0 + 1: case spr::kSprg0 + 2: case spr::kSprg0 + 3: c.sprg[n - spr::kSprg0] = v; break;
    case spr::kEar: c.ear = v; break;
    case spr::kPvr: break;  // read-only
    case spr::kGqr0: case spr::kGqr0 + 1: case spr::kGqr0 + 2: case spr::kGqr0 + 3:
    case spr::kGqr0 + 4: case spr::kGqr0 + 5: case spr::kGqr0 + 6: case spr::kGqr0 + 7: c.gqr[n - spr::kGqr0] = v; break;
    case spr::kHid0: c.hid0 = v; break;
    case spr::kHid1: c.hid1 = v; break;
    case spr::kHid2: c.hid2 = v; break;
    default: detail::write_spr_slow(c, n, v); break;
  }
}
// mftb (rD, tbr): 268 lower word, 269 upper word.
PPC_INLINE void mftb(Context& c, u8*, int d, int n) {
  const u64 tb = time_base(c);
  c.gpr[d] = static_cast<u32>(n == spr::kTbu ? tb >> 32 : tb);
}
PPC_INLINE void mtmsr(Context& c, u8*, int s) { c.msr = c.gpr[s]; }

// Cache maintenance (rA, rB): guest memory is host memory, coherent and with no cache of
// its own, so there is nothing to store, flush, touch or invalidate.
PPC_INLINE void dcbst(Context&, u8*, int, int) {}
PPC_INLINE void dcbf(Context&, u8*, int, int) {}
PPC_INLINE void dcbt(Context&, u8*, int, int) {}
PPC_INLINE void dcbtst(Context&, u8*, int, int) {}
PPC_INLINE void dcbi(Context&, u8*, int, int) {}
PPC_INLINE void icbi(Context&, u8*, int, int) {}

}  // namespace op

namespace detail {
// TO bits: 16 signed less, 8 signed greater, 4 equal, 2 unsigned less, 1 unsigned greater.
PPC_INLINE bool trap_condition(int to, u32 a, u32 b) {
  const s32 sa = static_cast<s32>(a), sb = static_cast<s32>(b);
  return ((to & 16) && sa < sb) || ((to & 8) && sa > sb) || ((to & 4) && a == b) || ((to & 2) && a < b) ||
         ((to & 1) && a > b);
}
}  // namespace detail

namespace op {
// A taken trap (the compilers' "unreachable" and assertion idiom) ends the program.
PPC_INLINE void twi(Context& c, u8*, u32 address, int to, int a, int simm) {
  if (detail::trap_condition(to, c.gpr[a], static_cast<u32>(simm))) [[unlikely]]
    fatal_at("trap at 0x%08X", address);
}
PPC_INLINE void tw(Context& c, u8*, u32 address, int to, int a, int b) {
  if (detail::trap_condition(to, c.gpr[a], c.gpr[b])) [[unlikely]]
    fatal_at("trap at 0x%08X", address);
}
}  // namespace op

}  // namespace ppc
