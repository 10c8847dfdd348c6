// The guest processor state that every generated function receives as `ctx`.
#pragma once

#include "ppc/types.h"

namespace ppc {

// One floating-point register. Double-precision instructions use ps0 only; the
// paired-single instructions use both halves, each holding a single-precision value.
struct PairedSingle {
  double ps0 = 0.0;
  double ps1 = 0.0;
};

// Condition register field bits as kept in Context::cr (one 4-bit field per byte).
inline constexpr u8 kCrLt = 8;
inline constexpr u8 kCrGt = 4;
inline constexpr u8 kCrEq = 2;
inline constexpr u8 kCrSo = 1;

// FPSCR bits (bit 31 is the register's most significant bit).
namespace fpscr {
inline constexpr u32 kFX = 0x80000000u;
inline constexpr u32 kFEX = 0x40000000u;
inline constexpr u32 kVX = 0x20000000u;
inline constexpr u32 kOX = 0x10000000u;
inline constexpr u32 kUX = 0x08000000u;
inline constexpr u32 kZX = 0x04000000u;
inline constexpr u32 kXX = 0x02000000u;
inline constexpr u32 kVXSNAN = 0x01000000u;
inline constexpr u32 kVXISI = 0x00800000u;
inline constexpr u32 kVXIDI = 0x00400000u;
inline constexpr u32 kVXZDZ = 0x00200000u;
inline constexpr u32 kVXIMZ = 0x00100000u;
inline constexpr u32 kVXVC = 0x00080000u;
inline constexpr u32 kFR = 0x00040000u;
inline constexpr u32 kFI = 0x00020000u;
inline constexpr u32 kFPRF = 0x0001F000u;  // the result class: C and FPCC
inline constexpr u32 kC = 0x00010000u;
inline constexpr u32 kFPCC = 0x0000F000u;
inline constexpr u32 kVXSOFT = 0x00000400u;
inline constexpr u32 kVXSQRT = 0x00000200u;
inline constexpr u32 kVXCVI = 0x00000100u;
inline constexpr u32 kVE = 0x00000080u;
inline constexpr u32 kRN = 0x00000003u;
// The invalid-operation causes, whose OR is VX.
inline constexpr u32 kVXAll = kVXSNAN | kVXISI | kVXIDI | kVXZDZ | kVXIMZ | kVXVC | kVXSOFT | kVXSQRT | kVXCVI;
// Every sticky exception bit (setting one of them from 0 to 1 sets FX).
inline constexpr u32 kExceptions = kOX | kUX | kZX | kXX | kVXAll;
}  // namespace fpscr

struct Context {
  u32 gpr[32] = {};
  PairedSingle fpr[32] = {};
  u8 cr[8] = {};  // cr[0] is CR0; each holds LT, GT, EQ, SO as kCrLt..kCrSo
  // XER, kept apart so that the carry and overflow updates are plain byte stores.
  u8 xer_so = 0;
  u8 xer_ov = 0;
  u8 xer_ca = 0;
  u8 xer_bc = 0;  // byte count of lswx/stswx (7 bits)
  // The FPSCR, as far as it is settled: the exception bits the host recorded, those in
  // fpscr_pending, and FR, FI and the result class of the operation in fp_kind are folded
  // in by sync_fpscr, which anything reading fpscr from outside the ops calls first (the
  // ops that read the FPSCR do so themselves). Setting it goes through set_fpscr, which
  // also sets the host's rounding mode.
  u32 fpscr = 0;
  // FPSCR exception bits raised by the ops' rare paths and not yet folded into fpscr:
  // those of conversions and compares, and those of the arithmetic (fp_rare_bits, which
  // the arithmetic's rare path writes unseen by the optimiser: see ppc/float_support.h).
  u32 fpscr_pending = 0;
  u32 fp_rare_bits = 0;
  // The last arithmetic operation (a detail::fpop value, 0 for none) and its operands:
  // FR, FI and FPRF are worked out from them only when something reads the FPSCR.
  u8 fp_kind = 0;
  double fp_operand[3] = {};
  u32 gqr[8] = {};
  u32 lr = 0;
  u32 ctr = 0;
  u32 msr = 0;
  u32 srr0 = 0;
  u32 srr1 = 0;
  u32 sprg[4] = {};
  u32 hid0 = 0;
  u32 hid1 = 0;
  u32 hid2 = 0;
  u32 dar = 0;
  u32 dsisr = 0;
  u32 ear = 0;
  u32 pvr = 0x00083214u;  // the console processor's version register
  u32 sr[16] = {};
  // Time base: the guest value is host ticks (see ppc/ops_system.h) plus this offset.
  u64 tb_offset = 0;
  // Decrementer: the value last written and the time base at that moment.
  u32 dec = 0;
  u64 dec_written_at = 0;
  // lwarx/stwcx. reservation.
  bool reserved = false;
  u32 reserve_address = 0;
  // Set by an exception handler that unwinds the guest stack; tested by generated
  // code after calls to the configured functions.
  bool exception_return = false;
  // Threaded through the hardware accesses of checked loads and stores to keep them in
  // program order (see ppc/memory.h); its value means nothing.
  u64 io_order = 0;
  // Every other special-purpose register (BATs, DMA, write-gather, L2, ...), by number.
  u32 spr[1024] = {};
};

// Condition register bit n (bit 0 is CR0 LT, bit 31 is CR7 SO).
PPC_INLINE u32 cr_bit(const Context& c, int n) { return (c.cr[n >> 2] >> (3 - (n & 3))) & 1u; }
PPC_INLINE void set_cr_bit(Context& c, int n, u32 v) {
  const u8 m = static_cast<u8>(1u << (3 - (n & 3)));
  c.cr[n >> 2] = static_cast<u8>(v ? (c.cr[n >> 2] | m) : (c.cr[n >> 2] & ~m));
}

// The whole 32-bit condition register.
PPC_INLINE u32 get_cr(const Context& c) {
  u32 v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<u32>(c.cr[i] & 15u) << (28 - 4 * i);
  return v;
}
PPC_INLINE void set_cr(Context& c, u32 v) {
  for (int i = 0; i < 8; ++i) c.cr[i] = static_cast<u8>((v >> (28 - 4 * i)) & 15u);
}

PPC_INLINE u32 get_xer(const Context& c) {
  return (static_cast<u32>(c.xer_so) << 31) | (static_cast<u32>(c.xer_ov) << 30) |
         (static_cast<u32>(c.xer_ca) << 29) | c.xer_bc;
}
PPC_INLINE void set_xer(Context& c, u32 v) {
  c.xer_so = (v >> 31) & 1u;
  c.xer_ov = (v >> 30) & 1u;
  c.xer_ca = (v >> 29) & 1u;
  c.xer_bc = v & 0x7Fu;
}

// Raw bits of floating-point values, for the instructions that move bits, not numbers.
PPC_INLINE u64 bits_of(double d) { return __builtin_bit_cast(u64, d); }
PPC_INLINE double double_of(u64 b) { return __builtin_bit_cast(double, b); }
PPC_INLINE u32 bits_of(float f) { return __builtin_bit_cast(u32, f); }
PPC_INLINE float float_of(u32 b) { return __builtin_bit_cast(float, b); }

}  // namespace ppc
