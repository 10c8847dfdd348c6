// Integer arithmetic, logic, shifts, rotates, compares and condition-register logic.
// Operands arrive as constant register numbers and immediates, in the order of the
// instruction's operand fields, so every index and mask folds at compile time.
#pragma once

#include "ppc/context.h"

namespace ppc {
namespace detail {

// Carries out integer, logical, rotate, compare and condition-field instructions directly on a
// Context: general registers in gpr, condition fields in cr, and the XER flags as the separate
// members xer_so, xer_ov and xer_ca. The detail helpers are shared by the op functions. add3
// performs the carrying and XO-form adds and subtracts, and each subtraction is fed to it as ~rA
// plus rB plus a carry-in. xo_result writes the destination first, then OV/SO, then CR0, so CR0
// sees an SO raised by the same instruction. set_cr0 and the compare helpers OR the current xer_so
// into every field they write.
PPC_INLINE u32 gpr_or_zero(const Context& c, int r) { return r ? c.gpr[r] : 0u; }

PPC_INLINE void set_cr0(Context& c, u32 v) {
  // The result is judged as signed, so 0x80000000 gives LT, 0x7FFFFFFF gives GT and only 0 gives
  // EQ.
  const s32 s = static_cast<s32>(v);
  c.cr[0] = static_cast<u8>((s < 0 ? kCrLt : s > 0 ? kCrGt : kCrEq) | c.xer_so);
}

PPC_INLINE void set_ov(Context& c, bool ov) {
  // OV reflects only this instruction, while SO is sticky: an overflow sets it and a later clean
  // result leaves it set. In this file only mcrxr clears it.
  c.xer_ov = ov;
  c.xer_so |= static_cast<u8>(ov);
}

// Common tail of the XO-form instructions: the result, OV/SO when oe, CR0 when rc.
PPC_INLINE void xo_result(Context& c, int d, u32 r, bool ov, int oe, int rc) {
  c.gpr[d] = r;
  // OV/SO are updated before CR0 so that set_cr0, which reads xer_so, reports an overflow from
  // this same instruction.
  if (oe) set_ov(c, ov);
  if (rc) set_cr0(c, r);
}

// x + y + carry_in as the processor's adder computes it.
struct Sum {
  u32 value;
  // Carry out of bit 31. For a subtraction done as ~x + y + 1 it is 1 exactly when no borrow
  // occurred.
  bool carry;
  // Signed overflow of the 32-bit result.
  bool overflow;
};
PPC_INLINE Sum add3(u32 x, u32 y, u32 carry_in) {
  // Adding in 64 bits leaves the carry out in bit 32 of wide. For example, 0xFFFFFFFF + 1 gives
  // wide 0x100000000, so value is 0 and carry is 1.
  const u64 wide = static_cast<u64>(x) + y + carry_in;
  const u32 r = static_cast<u32>(wide);
  // Overflow occurs when both inputs share a sign that the result lacks. 0x7FFFFFFF + 1 gives r
  // 0x80000000, and (x^r)&(y^r) = 0x80000001, whose top bit is 1.
  return {r, (wide >> 32) != 0, (((x ^ r) & (y ^ r)) >> 31) != 0};
}

// The rotate mask from bit mb to bit me (bit 0 is the most significant), wrapping when
// mb > me.
PPC_INLINE constexpr u32 rotl(u32 v, int n) { return (v << (n & 31)) | (v >> (-n & 31)); }

// For example, mb 24 and me 31 give 0xFF & 0xFFFFFFFF = 0x000000FF. mb 28 and me 3 wrap, giving
// 0x0000000F | 0xF0000000 = 0xF000000F. Both shifts stay in 0 to 31 only if mb and me are in that
// range.
PPC_INLINE constexpr u32 rot_mask(int mb, int me) {
  const u32 from = 0xFFFFFFFFu >> mb;
  const u32 to = 0xFFFFFFFFu << (31 - me);
  return mb <= me ? (from & to) : (from | to);
}

// crf picks which of the cr fields receives the result. cmp and cmpi come here, and cmpl and cmpli
// use the unsigned twin.
PPC_INLINE void compare_signed(Context& c, int crf, s32 a, s32 b) {
  c.cr[crf] = static_cast<u8>((a < b ? kCrLt : a > b ? kCrGt : kCrEq) | c.xer_so);
}
PPC_INLINE void compare_unsigned(Context& c, int crf, u32 a, u32 b) {
  c.cr[crf] = static_cast<u8>((a < b ? kCrLt : a > b ? kCrGt : kCrEq) | c.xer_so);
}

}  // namespace detail

namespace op {

// No-ops here: synchronisation and TLB maintenance have nothing to order or flush.
PPC_INLINE void isync(Context&) {}
PPC_INLINE void sync(Context&) {}
PPC_INLINE void eieio(Context&) {}
PPC_INLINE void tlbsync(Context&) {}
PPC_INLINE void tlbie(Context&, int) {}

// ---- Immediate arithmetic (rD, rA, simm) ----
PPC_INLINE void addi(Context& c, int d, int a, int simm) { c.gpr[d] = detail::gpr_or_zero(c, a) + static_cast<u32>(simm); }
// simm is moved into the high half. With rA as r0 this places the constant alone in rD's upper 16
// bits.
PPC_INLINE void addis(Context& c, int d, int a, int simm) {
  c.gpr[d] = detail::gpr_or_zero(c, a) + (static_cast<u32>(simm) << 16);
}
PPC_INLINE void addic(Context& c, int d, int a, int simm) {
  // rA is read directly: unlike addi, r0 here means the register itself, not zero.
  const detail::Sum s = detail::add3(c.gpr[a], static_cast<u32>(simm), 0);
  c.gpr[d] = s.value;
  // Only CA is set; OV and CR0 are left unchanged.
  c.xer_ca = s.carry;
}
PPC_INLINE void addic_rc(Context& c, int d, int a, int simm) {
  addic(c, d, a, simm);
  // CR0 is computed from the value addic already wrote, after CA has been stored.
  detail::set_cr0(c, c.gpr[d]);
}
PPC_INLINE void subfic(Context& c, int d, int a, int simm) {
  // Computes simm - rA as ~rA + simm + 1. With rA 1 and simm 2 this is 0xFFFFFFFE + 2 + 1 =
  // 0x100000001, giving result 1 and CA 1 (no borrow).
  const detail::Sum s = detail::add3(~c.gpr[a], static_cast<u32>(simm), 1);
  c.gpr[d] = s.value;
  c.xer_ca = s.carry;
}
PPC_INLINE void mulli(Context& c, int d, int a, int simm) {
  // The product is formed as a full signed 64-bit value and only its low 32 bits are kept; a lost
  // high half raises no flag.
  c.gpr[d] = static_cast<u32>(static_cast<s64>(static_cast<s32>(c.gpr[a])) * simm);
}

// ---- XO-form arithmetic (rD, rA, rB, oe, rc) ----
PPC_INLINE void add(Context& c, int d, int a, int b, int oe, int rc) {
  const detail::Sum s = detail::add3(c.gpr[a], c.gpr[b], 0);
  // add leaves CA unchanged; only the c and e forms store s.carry.
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void addc(Context& c, int d, int a, int b, int oe, int rc) {
  const detail::Sum s = detail::add3(c.gpr[a], c.gpr[b], 0);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void adde(Context& c, int d, int a, int b, int oe, int rc) {
  // The previous CA becomes the carry-in, so an addc on the low words followed by adde on the high
  // words adds a 64-bit pair.
  const detail::Sum s = detail::add3(c.gpr[a], c.gpr[b], c.xer_ca);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void subf(Context& c, int d, int a, int b, int oe, int rc) {
  // Subtracts rA from rB through ~rA + rB + 1. For example, rA 5 and rB 3 give 0xFFFFFFFA + 3 + 1
  // = 0xFFFFFFFE, which is -2.
  const detail::Sum s = detail::add3(~c.gpr[a], c.gpr[b], 1);
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void subfc(Context& c, int d, int a, int b, int oe, int rc) {
  const detail::Sum s = detail::add3(~c.gpr[a], c.gpr[b], 1);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void subfe(Context& c, int d, int a, int b, int oe, int rc) {
  // With CA as the carry-in instead of 1, this gives rB - rA - 1 + CA. A CA of 1 therefore means
  // the lower word borrowed nothing.
  const detail::Sum s = detail::add3(~c.gpr[a], c.gpr[b], c.xer_ca);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}

// ---- XO-form with one source (rD, rA, oe, rc) ----
PPC_INLINE void neg(Context& c, int d, int a, int oe, int rc) {
  // Computes 0 - rA. 0x80000000 negates to itself: ~x is 0x7FFFFFFF, adding 1 flips the sign, so
  // overflow is reported.
  const detail::Sum s = detail::add3(~c.gpr[a], 0, 1);
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void addme(Context& c, int d, int a, int oe, int rc) {
  // Adding 0xFFFFFFFF with carry-in CA yields rA - 1 + CA.
  const detail::Sum s = detail::add3(c.gpr[a], 0xFFFFFFFFu, c.xer_ca);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void addze(Context& c, int d, int a, int oe, int rc) {
  const detail::Sum s = detail::add3(c.gpr[a], 0, c.xer_ca);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void subfme(Context& c, int d, int a, int oe, int rc) {
  // ~rA + 0xFFFFFFFF + CA equals -rA - 2 + CA, the extended form of neg minus one.
  const detail::Sum s = detail::add3(~c.gpr[a], 0xFFFFFFFFu, c.xer_ca);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}
PPC_INLINE void subfze(Context& c, int d, int a, int oe, int rc) {
  // ~rA + 0 + CA equals -rA - 1 + CA.
  const detail::Sum s = detail::add3(~c.gpr[a], 0, c.xer_ca);
  c.xer_ca = s.carry;
  detail::xo_result(c, d, s.value, s.overflow, oe, rc);
}

// ---- Multiply and divide ----
PPC_INLINE void mullw(Context& c, int d, int a, int b, int oe, int rc) {
  // The signed product is formed in 64 bits. OV is set when it does not fit in s32: 0x10000 *
  // 0x10000 = 2^32 keeps low word 0 and overflows.
  const s64 p = static_cast<s64>(static_cast<s32>(c.gpr[a])) * static_cast<s32>(c.gpr[b]);
  detail::xo_result(c, d, static_cast<u32>(p), p != static_cast<s32>(p), oe, rc);
}
PPC_INLINE void mulhw(Context& c, int d, int a, int b, int rc) {
  const s64 p = static_cast<s64>(static_cast<s32>(c.gpr[a])) * static_cast<s32>(c.gpr[b]);
  // Converting to u64 before shifting makes the shift logical, and the kept low 32 bits are the
  // product's high word either way. This form has no OV variant.
  c.gpr[d] = static_cast<u32>(static_cast<u64>(p) >> 32);
  if (rc) detail::set_cr0(c, c.gpr[d]);
}
PPC_INLINE void mulhwu(Context& c, int d, int a, int b, int rc) {
  // The unsigned product of two 32-bit values always fits in u64, so its high word is exact.
  const u64 p = static_cast<u64>(c.gpr[a]) * c.gpr[b];
  c.gpr[d] = static_cast<u32>(p >> 32);
  if (rc) detail::set_cr0(c, c.gpr[d]);
}
// The quotient is undefined by the architecture for a zero divisor and for
// 0x80000000 / -1; this gives what the console processor gives: 0xFFFFFFFF when the
// dividend is negative, else 0. OV is set for both cases.
PPC_INLINE void divw(Context& c, int d, int a, int b, int oe, int rc) {
  const s32 x = static_cast<s32>(c.gpr[a]);
  const s32 y = static_cast<s32>(c.gpr[b]);
  // Both cases are caught before dividing, because either one would be undefined behaviour for x /
  // y in C++.
  const bool bad = y == 0 || (x == INT32_MIN && y == -1);
  // Any other case uses C++ division, which truncates toward zero: -7 / 2 gives -3, stored as
  // 0xFFFFFFFD.
  const u32 r = bad ? (x < 0 ? 0xFFFFFFFFu : 0u) : static_cast<u32>(x / y);
  detail::xo_result(c, d, r, bad, oe, rc);
}
// A zero divisor gives 0 and sets OV.
PPC_INLINE void divwu(Context& c, int d, int a, int b, int oe, int rc) {
  const u32 x = c.gpr[a];
  const u32 y = c.gpr[b];
  // y is tested before x / y is evaluated, since the conditional operator evaluates only the
  // chosen branch.
  detail::xo_result(c, d, y == 0 ? 0u : x / y, y == 0, oe, rc);
}

// ---- Logical immediates (rA, rS, uimm) ----
PPC_INLINE void ori(Context& c, int a, int s, int uimm) { c.gpr[a] = c.gpr[s] | static_cast<u32>(uimm); }
// uimm is moved into the high half, and the low half of rS passes through unchanged.
PPC_INLINE void oris(Context& c, int a, int s, int uimm) { c.gpr[a] = c.gpr[s] | (static_cast<u32>(uimm) << 16); }
PPC_INLINE void xori(Context& c, int a, int s, int uimm) { c.gpr[a] = c.gpr[s] ^ static_cast<u32>(uimm); }
PPC_INLINE void xoris(Context& c, int a, int s, int uimm) { c.gpr[a] = c.gpr[s] ^ (static_cast<u32>(uimm) << 16); }
// The and-immediate forms always update CR0; no variant here skips it.
PPC_INLINE void andi_rc(Context& c, int a, int s, int uimm) {
  c.gpr[a] = c.gpr[s] & static_cast<u32>(uimm);
  detail::set_cr0(c, c.gpr[a]);
}
// The mask is zero in the low 16 bits, so the result only keeps bits of rS's upper half.
PPC_INLINE void andis_rc(Context& c, int a, int s, int uimm) {
  c.gpr[a] = c.gpr[s] & (static_cast<u32>(uimm) << 16);
  detail::set_cr0(c, c.gpr[a]);
}

// ---- Logical register forms (rA, rS, rB, rc) ----
#define PPC_LOGICAL(name, expr)                                       \
  PPC_INLINE void name(Context& c, int a, int s, int b, int rc) {     \
    const u32 x = c.gpr[s];                                           \
    const u32 y = c.gpr[b];                                           \
    c.gpr[a] = (expr);                                                \
    if (rc) detail::set_cr0(c, c.gpr[a]);                             \
  }
// Each expansion defines one function, with x as rS and y as rB. Both are read before rA is
// written, so rA may name either source. For slw and srw only bit 5 and the low five bits of rB
// matter: rB 33 gives 0, and rB 64 shifts by 0.
PPC_LOGICAL(and_, x & y)
PPC_LOGICAL(andc, x & ~y)
PPC_LOGICAL(or_, x | y)
PPC_LOGICAL(orc, x | ~y)
PPC_LOGICAL(xor_, x ^ y)
PPC_LOGICAL(nand, ~(x & y))
PPC_LOGICAL(nor, ~(x | y))
PPC_LOGICAL(eqv, ~(x ^ y))
// Shift amounts are the low 6 bits of rB; 32 to 63 shift everything out.
PPC_LOGICAL(slw, (y & 32u) ? 0u : x << (y & 31u))
PPC_LOGICAL(srw, (y & 32u) ? 0u : x >> (y & 31u))
#undef PPC_LOGICAL

PPC_INLINE void sraw(Context& c, int a, int s, int b, int rc) {
  const s32 x = static_cast<s32>(c.gpr[s]);
  // Only the low six bits of rB count, as for slw and srw.
  const u32 n = c.gpr[b] & 63u;
  // For amounts 32 to 63 every bit leaves, so the result is 0 or 0xFFFFFFFF by sign. CA is set for
  // any negative source, since ones were shifted out.
  if (n & 32u) {
    c.gpr[a] = static_cast<u32>(x >> 31);
    c.xer_ca = x < 0;
  } else {
    c.gpr[a] = static_cast<u32>(x >> n);
    // CA is set only when a negative source loses a 1 bit. 0xFFFFFFFB (-5) shifted by 1 gives
    // 0xFFFFFFFD (-3) with CA 1. For n 0 the mask is 0, so CA is 0.
    c.xer_ca = x < 0 && (static_cast<u32>(x) & ((1u << n) - 1u)) != 0;
  }
  if (rc) detail::set_cr0(c, c.gpr[a]);
}
PPC_INLINE void srawi(Context& c, int a, int s, int sh, int rc) {
  const s32 x = static_cast<s32>(c.gpr[s]);
  c.gpr[a] = static_cast<u32>(x >> sh);
  // Same carry rule with the immediate sh, which must be 0 to 31 for both shifts to be defined.
  c.xer_ca = x < 0 && (static_cast<u32>(x) & ((1u << sh) - 1u)) != 0;
  if (rc) detail::set_cr0(c, c.gpr[a]);
}

// ---- One-source logical (rA, rS, rc) ----
PPC_INLINE void cntlzw(Context& c, int a, int s, int rc) {
  // __builtin_clz has no defined result for 0, so the zero case returns 32 explicitly.
  c.gpr[a] = c.gpr[s] ? static_cast<u32>(__builtin_clz(c.gpr[s])) : 32u;
  if (rc) detail::set_cr0(c, c.gpr[a]);
}
PPC_INLINE void extsb(Context& c, int a, int s, int rc) {
  // Keeps the low byte and copies its bit 7 upward: 0x80 becomes 0xFFFFFF80 and 0x7F stays 0x7F.
  c.gpr[a] = static_cast<u32>(static_cast<s32>(static_cast<s8>(c.gpr[s])));
  if (rc) detail::set_cr0(c, c.gpr[a]);
}
PPC_INLINE void extsh(Context& c, int a, int s, int rc) {
  c.gpr[a] = static_cast<u32>(static_cast<s32>(static_cast<s16>(c.gpr[s])));
  if (rc) detail::set_cr0(c, c.gpr[a]);
}

// ---- Rotates ----
PPC_INLINE void rlwinm(Context& c, int a, int s, int sh, int mb, int me, int rc) {
  // rotl masks both shift counts to 0 to 31, so sh 0 shifts by 0 twice and returns the value
  // unchanged instead of shifting by 32.
  c.gpr[a] = detail::rotl(c.gpr[s], sh) & detail::rot_mask(mb, me);
  if (rc) detail::set_cr0(c, c.gpr[a]);
}
PPC_INLINE void rlwimi(Context& c, int a, int s, int sh, int mb, int me, int rc) {
  const u32 m = detail::rot_mask(mb, me);
  // Rotated bits are placed where the mask is 1, and rA keeps its own bits elsewhere. rA is read
  // as a source before it is overwritten.
  c.gpr[a] = (detail::rotl(c.gpr[s], sh) & m) | (c.gpr[a] & ~m);
  if (rc) detail::set_cr0(c, c.gpr[a]);
}
PPC_INLINE void rlwnm(Context& c, int a, int s, int b, int mb, int me, int rc) {
  // The rotation count is the low five bits of rB; higher bits are ignored.
  c.gpr[a] = detail::rotl(c.gpr[s], static_cast<int>(c.gpr[b] & 31u)) & detail::rot_mask(mb, me);
  if (rc) detail::set_cr0(c, c.gpr[a]);
}

// ---- Compares ----
PPC_INLINE void cmp(Context& c, int crf, int a, int b) {
  // Both registers are read as signed. cmpl compares the same bits unsigned, so 0xFFFFFFFF is
  // below 1 here but above it there.
  detail::compare_signed(c, crf, static_cast<s32>(c.gpr[a]), static_cast<s32>(c.gpr[b]));
}
PPC_INLINE void cmpl(Context& c, int crf, int a, int b) { detail::compare_unsigned(c, crf, c.gpr[a], c.gpr[b]); }
PPC_INLINE void cmpi(Context& c, int crf, int a, int simm) {
  // simm already arrives sign-extended, so it is compared as a negative number when negative.
  detail::compare_signed(c, crf, static_cast<s32>(c.gpr[a]), simm);
}
PPC_INLINE void cmpli(Context& c, int crf, int a, int uimm) {
  // uimm is zero-extended, so the comparison is purely unsigned.
  detail::compare_unsigned(c, crf, c.gpr[a], static_cast<u32>(uimm));
}

// ---- Condition register logic (crbD, crbA, crbB) ----
#define PPC_CRLOGIC(name, expr)                                   \
  PPC_INLINE void name(Context& c, int d, int a, int b) {         \
    const u32 x = cr_bit(c, a);                                   \
    const u32 y = cr_bit(c, b);                                   \
    set_cr_bit(c, d, (expr) & 1u);                                \
  }
// x and y come from cr_bit for bit numbers a and b. The & 1u keeps only bit 0 of the result, which
// matters for the complementing forms, because ~ also sets every higher bit.
PPC_CRLOGIC(crand, x & y)
PPC_CRLOGIC(crandc, x & ~y)
PPC_CRLOGIC(cror, x | y)
PPC_CRLOGIC(crorc, x | ~y)
PPC_CRLOGIC(crxor, x ^ y)
PPC_CRLOGIC(crnand, ~(x & y))
PPC_CRLOGIC(crnor, ~(x | y))
PPC_CRLOGIC(creqv, ~(x ^ y))
#undef PPC_CRLOGIC

PPC_INLINE void mcrf(Context& c, int d, int s) { c.cr[d] = c.cr[s]; }
PPC_INLINE void mcrxr(Context& c, int d) {
  // SO, OV and CA go to the field's values 8, 4 and 2, and bit 0 is 0. For example, SO 1, OV 0 and
  // CA 1 give 10.
  c.cr[d] = static_cast<u8>((c.xer_so << 3) | (c.xer_ov << 2) | (c.xer_ca << 1));
  // All three XER flags are cleared after they are copied, which is how sticky SO gets reset.
  c.xer_so = c.xer_ov = c.xer_ca = 0;
}
PPC_INLINE void mfcr(Context& c, int d) { c.gpr[d] = get_cr(c); }
PPC_INLINE void mtcrf(Context& c, int crm, int s) {
  const u32 v = c.gpr[s];
  // Bit 0x80 of crm selects field 0, which takes rS's top nibble (shift 28). crm 0x01 updates only
  // field 7, from the low nibble.
  for (int i = 0; i < 8; ++i)
    if (crm & (0x80 >> i)) c.cr[i] = static_cast<u8>((v >> (28 - 4 * i)) & 15u);
}

// ---- Supervisor state moves that touch no memory ----
PPC_INLINE void mfmsr(Context& c, int d) { c.gpr[d] = c.msr; }
PPC_INLINE void mfsr(Context& c, int d, int sr) { c.gpr[d] = c.sr[sr]; }
PPC_INLINE void mtsr(Context& c, int sr, int s) { c.sr[sr] = c.gpr[s]; }
// The top four bits of rB pick segment register 0 to 15; for example, 0x80001234 gives index 8.
PPC_INLINE void mfsrin(Context& c, int d, int b) { c.gpr[d] = c.sr[c.gpr[b] >> 28]; }
PPC_INLINE void mtsrin(Context& c, int s, int b) { c.sr[c.gpr[b] >> 28] = c.gpr[s]; }

}  // namespace op
}  // namespace ppc
