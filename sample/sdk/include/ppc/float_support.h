// The arithmetic core shared by the floating-point and paired-single ops: each operation
// rounded as FPSCR[RN] says, with the exception bits the processor sets, NaNs as the
// processor delivers them, tininess judged before rounding, and FR, FI and the result
// class (FPRF) worked out when something reads them. Also the exact single<->double moves
// of loads and stores and the FPSCR bookkeeping.
//
// How the work is split:
// - The host computes every operation in hardware, with its rounding mode kept equal to
//   FPSCR[RN] (set_fpscr and the FPSCR writes set it). Its sticky exception flags record
//   inexact, underflow, overflow and divide-by-zero exactly when the processor sets XX,
//   UX, OX and ZX, apart from the cases below; they are folded into the FPSCR only where
//   the guest can see it (sync_fpscr).
// - An op checks its result for the few values where the host's answer or flags differ
//   from the processor's, and takes a rare path there: a NaN result (the processor's
//   NaN and the invalid-operation causes, which the host flags as one), a result at the
//   edge of the normal range (the processor judges tininess before rounding, the host
//   after), and, for single precision, a result that double rounding could get wrong.
// - FR, FI and FPRF change with every arithmetic instruction, but a program seldom reads
//   them: each op only notes its kind and operands in the Context (stores that a loop
//   keeps in registers), and settle() recomputes the last operation when the FPSCR is
//   read.
//
// The rounding mode is an implicit input of the host's arithmetic. It changes only in
// statements that also clobber memory, after which every guest value is loaded again from
// the Context, so no operation on guest values can move across a change. Host code that
// guest code calls (hooks, handlers) runs under the guest's rounding mode as well.
#pragma once

#if !defined(__x86_64__) && !defined(__i386__)
#include <cfenv>
#endif

#include "ppc/context.h"
#include "ppc/thunk.h"

namespace ppc::detail {

inline constexpr u64 kDefaultNan = 0x7FF8000000000000ull;  // the processor's generated QNaN
inline constexpr u64 kQuietBit = 0x0008000000000000ull;
inline constexpr double kMinNormalSingle = 0x1p-126;
inline constexpr double kMinNormalDouble = 0x1p-1022;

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

#if defined(__x86_64__)
// On x86-64 one statement the optimiser cannot take apart: GCC 12's straight-line
// vectoriser drops both conversions when two of them are stored side by side (the two
// halves of a paired-single result), leaving the doubles unrounded.
PPC_INLINE double round_single(double d) {
#if defined(__AVX__)
  asm("vcvtsd2ss %0, %0, %0\n\tvcvtss2sd %0, %0, %0" : "+x"(d));
#else
  asm("cvtsd2ss %0, %0\n\tcvtss2sd %0, %0" : "+x"(d));
#endif
  return d;
}
#else
PPC_INLINE double round_single(double d) { return static_cast<double>(static_cast<float>(d)); }
#endif

// ---- The host's floating-point environment ----

#if defined(__x86_64__) || defined(__i386__)
// MXCSR: exception flags in bits 0-5 (PE 0x20, UE 0x10, OE 0x08, ZE 0x04, and the
// invalid-operation and denormal-operand flags, which the FPSCR does not follow),
// rounding control in bits 13-14 (nearest, down, up, toward zero).
inline constexpr u32 kHostFlags = 0x3Fu;
inline constexpr u32 kHostExceptionFlags = 0x3Cu;
inline constexpr u32 kHostRounding = 0x6000u;
inline constexpr u32 kHostTowardZero = 0x6000u;
inline constexpr u32 kHostInexact = 0x20u;
// FPSCR RN (nearest, toward zero, toward +Inf, toward -Inf) as MXCSR rounding control.
PPC_INLINE u32 host_rounding(u32 rn) {
  constexpr u32 kModes[4] = {0x0000u, 0x6000u, 0x4000u, 0x2000u};
  return kModes[rn & 3];
}
PPC_INLINE u32 host_state() {
  u32 csr;
  asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  return csr;
}
// The memory clobber orders the change with every load and store of guest values.
PPC_INLINE void set_host_state(u32 csr) { asm volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }
PPC_INLINE u32 host_exception_bits(u32 csr) {
  return ((csr & 0x20u) ? fpscr::kXX : 0u) | ((csr & 0x10u) ? fpscr::kUX : 0u) | ((csr & 0x08u) ? fpscr::kOX : 0u) |
         ((csr & 0x04u) ? fpscr::kZX : 0u);
}
#else
// Elsewhere the C library's view: the state is the flags and the rounding mode packed
// into one word (flags in the low bits, the mode above them).
inline constexpr u32 kHostFlags = FE_INEXACT | FE_UNDERFLOW | FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
inline constexpr u32 kHostExceptionFlags = FE_INEXACT | FE_UNDERFLOW | FE_OVERFLOW | FE_DIVBYZERO;
inline constexpr u32 kHostInexact = FE_INEXACT;
PPC_INLINE int host_round_of(u32 rn) {
  constexpr int kModes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
  return kModes[rn & 3];
}
PPC_INLINE u32 host_rounding(u32 rn) { return rn & 3; }
inline constexpr u32 kHostRounding = 3u << 16;
inline constexpr u32 kHostTowardZero = 1u << 16;
PPC_INLINE u32 host_state() {
  asm volatile("" : : : "memory");
  const int round = std::fegetround();
  u32 rn = 0;
  for (u32 i = 0; i < 4; ++i)
    if (host_round_of(i) == round) rn = i;
  return static_cast<u32>(std::fetestexcept(FE_ALL_EXCEPT)) | (rn << 16);
}
PPC_INLINE void set_host_state(u32 state) {
  asm volatile("" : : : "memory");
  std::fesetround(host_round_of(state >> 16));
  std::feclearexcept(FE_ALL_EXCEPT & ~static_cast<int>(state & kHostFlags));
  std::feraiseexcept(static_cast<int>(state & kHostFlags));
  asm volatile("" : : : "memory");
}
PPC_INLINE u32 host_exception_bits(u32 state) {
  return ((state & FE_INEXACT) ? fpscr::kXX : 0u) | ((state & FE_UNDERFLOW) ? fpscr::kUX : 0u) |
         ((state & FE_OVERFLOW) ? fpscr::kOX : 0u) | ((state & FE_DIVBYZERO) ? fpscr::kZX : 0u);
}
#endif

// Keeps a value's computation on its side of a change of the host's state: the value
// passes through a statement the compiler cannot see into.
PPC_INLINE void pin(double& v) { asm volatile("" : "+m"(v)); }

// ---- Operations ----

// The kind of an arithmetic operation, as noted in Context::fp_kind.
namespace fpop {
inline constexpr u32 kAdd = 1;        // x + y
inline constexpr u32 kSub = 2;        // x - y
inline constexpr u32 kMul = 3;        // x * y
inline constexpr u32 kDiv = 4;        // x / y
inline constexpr u32 kMadd = 5;       // x * y + z
inline constexpr u32 kMsub = 6;       // x * y - z
inline constexpr u32 kRound = 7;      // x (frsp: rounded to single)
inline constexpr u32 kRecip = 8;      // 1 / x
inline constexpr u32 kRecipSqrt = 9;  // 1 / sqrt(x)
inline constexpr u32 kConvert = 10;   // x to a 32-bit integer by RN (fctiw)
inline constexpr u32 kConvertZ = 11;  // x to a 32-bit integer toward zero (fctiwz)
inline constexpr u32 kOpMask = 0x0F;
inline constexpr u32 kSingle = 0x10;        // rounded to single precision
inline constexpr u32 kNegate = 0x20;        // negated after rounding (fnmadd, fnmsub)
inline constexpr u32 kFpccWritten = 0x80;   // a compare wrote FPCC since the operation
}  // namespace fpop

// The operation in the host's current rounding mode, before any rounding to single.
PPC_INLINE double raw_op(u32 kind, double x, double y, double z) {
  switch (kind & fpop::kOpMask) {
    case fpop::kAdd: return x + y;
    case fpop::kSub: return x - y;
    case fpop::kMul: return x * y;
    case fpop::kDiv: return x / y;
    case fpop::kMadd: return __builtin_fma(x, y, z);
    case fpop::kMsub: return __builtin_fma(x, y, -z);
    case fpop::kRecip: return 1.0 / x;
    case fpop::kRecipSqrt: return x < 0.0 ? __builtin_nan("") : 1.0 / __builtin_sqrt(x);
    default: return x;
  }
}

// The operation's exact result rounded toward zero (single precision for a single
// kind), and whether that rounding was inexact. Rounding toward zero keeps the side of
// every boundary the exact value lies on: |exact| < m exactly when |result| < m for any
// representable m, and the result is a lower bound of the exact magnitude. The host's
// state is as before afterwards.
struct TowardZero {
  double value;
  bool inexact;
};
PPC_INLINE TowardZero toward_zero(u32 kind, double x, double y, double z) {
  const u32 saved = host_state();
  set_host_state((saved & ~(kHostFlags | kHostRounding)) | kHostTowardZero);
  pin(x);
  pin(y);
  pin(z);
  double r = raw_op(kind, x, y, z);
  if (kind & fpop::kSingle) r = round_single(r);
  pin(r);
  const bool inexact = (host_state() & kHostInexact) != 0;
  set_host_state(saved);
  return {r, inexact};
}

struct Outcome {
  double value;
  u32 bits;  // FPSCR exception bits the host's flags do not carry
};

PPC_INLINE double negated(u32 kind, double r) { return (kind & fpop::kNegate) ? -r : r; }

// The invalid-operation bits of an operation whose result is a NaN: VXSNAN for a
// signalling NaN operand, and the operation's own cause (VXISI, VXIMZ, VXZDZ, VXIDI,
// VXSQRT) when no operand is a NaN.
PPC_COLD_CONST inline u32 invalid_bits(double x, double y, double z, u32 cause) {
  u32 bits = 0;
  if (is_snan(x) || is_snan(y) || is_snan(z)) bits |= fpscr::kVXSNAN;
  if (!is_nan(x) && !is_nan(y) && !is_nan(z)) bits |= cause;
  return bits;
}
// x*y + z: infinity times zero is VXIMZ even when z is a NaN; otherwise an infinite
// product meeting an infinity of the other sign is VXISI.
PPC_COLD_CONST inline u32 invalid_fma_bits(double x, double y, double z) {
  const bool imz = (__builtin_isinf(x) && y == 0.0) || (x == 0.0 && __builtin_isinf(y));
  return invalid_bits(x, y, z, imz ? 0u : fpscr::kVXISI) | (imz ? fpscr::kVXIMZ : 0u);
}

// A NaN result: the processor's NaN (a NaN keeps its sign in the negated forms) and the
// invalid-operation bits. The fused forms take their operands as frA, frC, frB and give
// precedence to frA, then frB, then frC.
PPC_COLD_CONST inline Outcome nan_outcome(u32 kind, double x, double y, double z) {
  const u32 op = kind & fpop::kOpMask;
  const bool fused = op == fpop::kMadd || op == fpop::kMsub;
  const bool unary = op >= fpop::kRound;
  double r = fused ? pick_nan(x, z, y) : unary ? pick_nan(x, x, x) : pick_nan(x, y, y);
  if (kind & fpop::kSingle) r = round_single(r);
  u32 bits;
  switch (op) {
    case fpop::kAdd:
    case fpop::kSub: bits = invalid_bits(x, y, y, fpscr::kVXISI); break;
    case fpop::kMul: bits = invalid_bits(x, y, y, fpscr::kVXIMZ); break;
    case fpop::kDiv: bits = invalid_bits(x, y, y, x == 0.0 ? fpscr::kVXZDZ : fpscr::kVXIDI); break;
    case fpop::kMadd:
    case fpop::kMsub: bits = invalid_fma_bits(x, y, z); break;
    case fpop::kRecipSqrt: bits = invalid_bits(x, x, x, fpscr::kVXSQRT); break;
    default: bits = invalid_bits(x, x, x, 0); break;
  }
  return {r, bits};
}

// The rare path of a double-precision operation: a NaN, or a result of the smallest
// normal magnitude, which the processor counts as an underflow when the exact value lay
// below it and the result is inexact.
PPC_COLD_CONST inline Outcome double_rare(u32 kind, double x, double y, double z, double r) {
  if (is_nan(r)) return nan_outcome(kind, x, y, z);
  const TowardZero t = toward_zero(kind, x, y, z);
  const bool tiny = __builtin_fabs(t.value) < kMinNormalDouble;
  return {negated(kind, r), tiny && t.inexact ? fpscr::kUX : 0u};
}

// Whether r, x*y + z (x*y - z for msub) rounded to nearest, is that sum exactly: the
// product is exact, and so is the sum (its rounding error, worked out exactly, is zero).
PPC_INLINE bool fused_exact(u32 kind, double x, double y, double z, double r) {
  const double p = x * y;
  const double addend = (kind & fpop::kOpMask) == fpop::kMsub ? -z : z;
  const double b = r - p;
  return __builtin_fma(x, y, -p) == 0.0 && (p - (r - b)) + (addend - b) == 0.0;
}

PPC_INLINE bool host_rounds_to_nearest() {
#if defined(__x86_64__) || defined(__i386__)
  return (host_state() & kHostRounding) == 0;
#else
  return std::fegetround() == FE_TONEAREST;
#endif
}

// The rare path of a single-precision operation: a NaN; a zero; a nonzero result up to
// the smallest normal single, whose tininess is judged before rounding; or a fused result
// halfway between two singles. The exact result is rounded toward zero to double, made
// odd when inexact (so it lies strictly inside the same interval of singles as the exact
// value), and rounded once to single in the guest's mode: the correctly rounded single,
// in any mode.
PPC_COLD_CONST inline Outcome single_rare(u32 kind, double x, double y, double z, double r) {
  if (is_nan(r)) return nan_outcome(kind, x, y, z);
  // An exact zero (a fused one rounded to odd does not carry the sign the guest's mode
  // gives it), or one the host flagged as an underflow already.
  if (r == 0.0) return {negated(kind, round_single(raw_op(kind, x, y, z))), 0u};
  if (__builtin_fabs(r) > kMinNormalSingle && (!host_rounds_to_nearest() || fused_exact(kind, x, y, z, r)))
    return {negated(kind, round_single(r)), 0u};  // a midpoint that is exact, or rounds in a directed mode
  const TowardZero t = toward_zero(kind & ~fpop::kSingle, x, y, z);
  double odd = t.inexact ? double_of(bits_of(t.value) | 1u) : t.value;
  pin(odd);  // converted in the guest's mode, after toward_zero put it back
  const double s = round_single(odd);
  const bool tiny = __builtin_fabs(t.value) < kMinNormalSingle;
  const bool inexact = t.inexact || s != odd;
  return {negated(kind, s), tiny && inexact ? fpscr::kUX : 0u};
}

// Whether a double-precision result needs the rare path: a NaN, or for the operations
// that can be inexact there, a magnitude of exactly the smallest normal.
PPC_INLINE bool double_rare_result(u32 kind, double r) {
  const u32 op = kind & fpop::kOpMask;
  const bool edge_possible = op == fpop::kMul || op == fpop::kDiv || op == fpop::kMadd || op == fpop::kMsub;
  return is_nan(r) | (edge_possible & (__builtin_fabs(r) == kMinNormalDouble));
}

// A double halfway between two singles: rounding it to single goes to the even one, right
// only if it is the exact result.
PPC_INLINE bool single_midpoint(double r) { return (bits_of(r) & 0x1FFFFFFFull) == 0x10000000ull; }

#if defined(__x86_64__) && defined(__AVX512F__)
// x*y + z (x*y - z for msub) rounded to odd: rounded toward zero, with the lowest bit set
// when inexact. Rounding that to single in any mode gives the correctly rounded single.
// The two roundings (down and up, which differ exactly when the result is inexact) are
// made with rounding embedded in the instruction, which touches neither the mode nor the
// flags. msub adds -z: the negation is exact, and the only results it could tell apart
// (a NaN's sign, an exact zero's) take the rare path.
PPC_INLINE double fused_to_odd(u32 kind, double x, double y, double z) {
  double down, odd;
  const double one_bit = double_of(1u);
  const double addend = (kind & fpop::kOpMask) == fpop::kMsub ? -z : z;
  asm("vmovapd %[x], %[down]\n\t"
      "vmovapd %[x], %[odd]\n\t"
      "vfmadd213sd %{rd-sae%}, %[z], %[y], %[down]\n\t"
      "vfmadd213sd %{ru-sae%}, %[z], %[y], %[odd]\n\t"
      "vcmpsd $4, %[odd], %[down], %%k1\n\t"
      "vblendvpd %[down], %[odd], %[down], %[odd]\n\t"
      "vorpd %[one], %[odd], %[odd]%{%%k1%}"
      : [down] "=&x"(down), [odd] "=&x"(odd)
      : [x] "x"(x), [y] "x"(y), [z] "x"(addend), [one] "x"(one_bit)
      : "k1");
  return odd;
}
inline constexpr bool kFusedToOdd = true;
#else
PPC_INLINE double fused_to_odd(u32 kind, double x, double y, double z) { return raw_op(kind, x, y, z); }
inline constexpr bool kFusedToOdd = false;
#endif

// ---- Conversions to integer ----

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
  const u32 saved = host_state();
  bool bad = false;
  const u64 r = to_int_word(x, mode, &bad);
  if (!bad) return {r, 0u};
  set_host_state(saved);
  return {r, fpscr::kVXCVI | (is_snan(x) ? fpscr::kVXSNAN : 0u)};
}

// fctiw (the guest's rounding mode, which the host's follows) and fctiwz (toward zero):
// inside +-(2^31 - 1) the host's conversion, which cannot overflow there; a NaN and
// everything beyond take the edge path.
// The guest's rounding mode (FPSCR RN), which the host's always follows.
PPC_INLINE u32 guest_rounding() {
#if defined(__x86_64__) || defined(__i386__)
  constexpr u32 kRn[4] = {0u, 3u, 2u, 1u};  // MXCSR rounding control to RN
  return kRn[(host_state() & kHostRounding) >> 13];
#else
  return host_state() >> 16;
#endif
}

// The rare path of an operation, for a `rare` result r: the processor's result, as the
// fast path's tail (rounding to single, negation) turns it into the final one (the
// value is a single already, and comes negated when the tail negates it again), and the
// exception bits the host does not record added to `raised`. For the integer
// conversions r and the result are the word's bits.
PPC_COLD inline double rare_result(u32 kind, double x, double y, double z, double r, u32* raised) {
  const u32 op = kind & fpop::kOpMask;
  if (op == fpop::kConvert || op == fpop::kConvertZ) {
    const EdgeWord e = to_int_word_edge(x, op == fpop::kConvertZ ? 1u : guest_rounding());
    *raised |= e.bits;
    return double_of(e.word);
  }
  const Outcome o = (kind & fpop::kSingle) ? single_rare(kind, x, y, z, r) : double_rare(kind, x, y, z, r);
  *raised |= o.bits;
  return negated(kind, o.value);
}

#if defined(__x86_64__)
// On x86-64 the test and the call are made inside one statement: a branch and a call
// the compiler sees cost compile time in every later pass, for every operation, and the
// call would end its knowledge of the guest registers. The call goes through a thunk
// that keeps every register (ppc/thunk.h), so the statement changes
// nothing but r, as far as the compiler knows, and Context::fp_rare_bits, which it does
// not know: a memory operand for it would cost as much compile time as the branch. That
// is sound because no inline code keeps that field in a register: it is read only right
// after a statement that clobbers memory (fold_exceptions, settle) and written only
// there and in set_fpscr. The operands pass on the stack below the red zone.
struct RareCall {
  double x, y, z, r;
  u32 kind;
  u32* raised;
};
static_assert(sizeof(RareCall) == 48 && __builtin_offsetof(RareCall, kind) == 32 &&
              __builtin_offsetof(RareCall, raised) == 40);
extern "C" PPC_COLD __attribute__((used)) inline void varnok_fp_rare(RareCall* call) {
  call->r = rare_result(call->kind, call->x, call->y, call->z, call->r, call->raised);
}
#define PPC_FP_RARE_THUNK "varnok_fp_rare_thunk_" PPC_THUNK_ISA
PPC_INLINE double rare_path(u32 kind, bool rare, double x, double y, double z, double r, Context& c) {
  // The call is placed after the code of the section (subsection 1), so that the usual
  // case runs straight through.
  asm("testl %k[rare], %k[rare]\n\t"
      "jnz 2f\n"
      ".subsection 1\n"
      "2:\n\t"
      "lea -176(%%rsp), %%rsp\n\t"
      "movsd %[x], 0(%%rsp)\n\t"
      "movsd %[y], 8(%%rsp)\n\t"
      "movsd %[z], 16(%%rsp)\n\t"
      "movsd %[r], 24(%%rsp)\n\t"
      "movl %[kind], 32(%%rsp)\n\t"
      "movq %[raised_at], 40(%%rsp)\n\t"
      "call " PPC_FP_RARE_THUNK "\n\t"
      "movsd 24(%%rsp), %[r]\n\t"
      "lea 176(%%rsp), %%rsp\n\t"
      "jmp 3f\n"
      ".previous\n"
      "3:"
      : [r] "+x"(r)
      : [rare] "r"(static_cast<u32>(rare)), [x] "x"(x), [y] "x"(y), [z] "x"(z), [kind] "ri"(kind),
        [raised_at] "r"(&c.fp_rare_bits)
      : "cc");
  return r;
}
#else
PPC_INLINE double rare_path(u32 kind, bool rare, double x, double y, double z, double r, Context& c) {
  if (rare) [[unlikely]]
    return rare_result(kind, x, y, z, r, &c.fp_rare_bits);
  return r;
}
#endif

// A single-precision result: the exact result first rounded to double, then to single.
// The first rounding cannot spoil the second for x op y on single-precision operands
// (double has more than twice the bits of single); the fused forms are rounded to odd
// first where the host can do that without cost, and otherwise take the rare path at
// every double halfway between two singles (the exact ones among them leave it early).
// Operations on operands that are no single-precision values are left undefined by the
// architecture: those round the double result.
PPC_INLINE double compute_single(u32 kind, double x, double y, double z, Context& c) {
  const u32 op = kind & fpop::kOpMask;
  const bool fused = op == fpop::kMadd || op == fpop::kMsub;
  const double r = fused ? fused_to_odd(kind, x, y, z) : raw_op(kind, x, y, z);
  // One test and one branch (each branch an op adds costs compile time in every later
  // pass): a NaN, a tiny result or, for the fused forms, zero and the halfway values
  // where rounding to odd is not at hand.
  const bool small = !(__builtin_fabs(r) > kMinNormalSingle);
  const bool rare = fused ? small | (!kFusedToOdd & single_midpoint(r)) : small & (r != 0.0);
  return negated(kind, round_single(rare_path(kind, rare, x, y, z, r, c)));
}

// The result of an operation in the guest's rounding mode; exception bits that the host
// does not record are added to c.fp_rare_bits.
PPC_INLINE double compute(u32 kind, double x, double y, double z, Context& c) {
  if (kind & fpop::kSingle) return compute_single(kind, x, y, z, c);
  const double r = raw_op(kind, x, y, z);
  return negated(kind, rare_path(kind, double_rare_result(kind, r), x, y, z, r, c));
}

// Notes the operation for FR, FI and FPRF (see settle). Only the operands it reads are
// stored.
template <u32 Kind>
PPC_INLINE void note(Context& c, double x, double y, double z) {
  constexpr u32 op = Kind & fpop::kOpMask;
  c.fp_kind = static_cast<u8>(Kind);
  c.fp_operand[0] = x;
  if constexpr (op <= fpop::kMsub) c.fp_operand[1] = y;
  if constexpr (op == fpop::kMadd || op == fpop::kMsub) c.fp_operand[2] = z;
}

// One arithmetic instruction's result (or one element's, for the paired singles, which
// note their ps0 operation themselves).
template <u32 Kind>
PPC_INLINE double arith(Context& c, double x, double y = 0.0, double z = 0.0) {
  const double r = compute(Kind, x, y, z, c);
  note<Kind>(c, x, y, z);
  return r;
}

// FPRF for a result: C, FL, FG, FE, FU, judged in the result's precision.
PPC_INLINE u32 result_class(double r, bool single) {
  const bool negative = (bits_of(r) >> 63) != 0;
  u32 c;
  if (is_nan(r)) return 0x11u << 12;
  if (__builtin_isinf(r)) c = negative ? 0x09u : 0x05u;
  else if (r == 0.0) c = negative ? 0x12u : 0x02u;
  else if (__builtin_fabs(r) < (single ? kMinNormalSingle : kMinNormalDouble)) c = negative ? 0x18u : 0x14u;
  else c = negative ? 0x08u : 0x04u;
  return c << 12;
}

// ---- fctiw and fctiwz ----

#if defined(__x86_64__)
// On x86-64 the host's conversion is made for every value and the edge path replaces its
// answer (rare_path; the conversion of a value out of range sets only the host's invalid
// flag, which the FPSCR does not follow).
template <bool TowardZero>
PPC_INLINE u64 convert_word(Context& c, double x) {
  u32 i;
#if defined(__AVX__)
  if constexpr (TowardZero) asm("vcvttsd2si %1, %0" : "=r"(i) : "x"(x));
  else asm("vcvtsd2si %1, %0" : "=r"(i) : "x"(x));
#else
  if constexpr (TowardZero) asm("cvttsd2si %1, %0" : "=r"(i) : "x"(x));
  else asm("cvtsd2si %1, %0" : "=r"(i) : "x"(x));
#endif
  const double word = double_of(0xFFF8000000000000ull | i);
  const bool edge = !(__builtin_fabs(x) < 2147483647.0);
  return bits_of(rare_path(TowardZero ? fpop::kConvertZ : fpop::kConvert, edge, x, 0.0, 0.0, word, c));
}
#else
template <bool TowardZero>
PPC_INLINE u64 convert_word(Context& c, double x) {
  if (__builtin_fabs(x) < 2147483647.0) [[likely]] {
    s32 i;
    if constexpr (TowardZero) {
      i = static_cast<s32>(x);
    } else {
#if defined(__x86_64__) && defined(__AVX__)
      asm("vcvtsd2si %1, %0" : "=r"(i) : "x"(x));
#elif defined(__x86_64__) || defined(__i386__)
      asm("cvtsd2si %1, %0" : "=r"(i) : "x"(x));
#else
      i = static_cast<s32>(static_cast<u32>(to_int_word(x, c.fpscr & fpscr::kRN)));
#endif
    }
    return 0xFFF8000000000000ull | static_cast<u32>(i);
  }
  const EdgeWord e = to_int_word_edge(x, TowardZero ? 1u : (c.fpscr & fpscr::kRN));
  c.fpscr_pending |= e.bits;
  return e.word;
}
#endif


// ---- Single precision in memory ----

// Single-precision bits to double as lfs does it: exact, and NaNs keep their payload
// and are not quieted (the host conversion would quiet a signalling NaN).
PPC_INLINE double single_to_double(u32 w) {
#if defined(__x86_64__) && defined(__AVX__)
  // The NaN case is handled inside the statement, out of the compiler's sight: a branch
  // it sees costs compile time in every later pass, for every load. The conversion quiets
  // a signalling NaN (bit 22 of the single clear); its quiet bit is cleared again. The
  // mask is a full vector: vandpd reads 16 bytes.
  alignas(16) static constexpr u64 kClearQuiet[2] = {~kQuietBit, ~0ull};
  double d;
  asm("vmovd %k[w], %[d]\n\t"
      "vcvtss2sd %[d], %[d], %[d]\n\t"
      "vucomisd %[d], %[d]\n\t"
      "jnp 1f\n\t"
      "bt $22, %k[w]\n\t"
      "jc 1f\n\t"
      "vandpd %[clear], %[d], %[d]\n"
      "1:"
      : [d] "=&x"(d)
      : [w] "r"(w), [clear] "m"(kClearQuiet)
      : "cc");
  return d;
#else
  const double d = static_cast<double>(float_of(w));
  if (is_nan(d)) [[unlikely]]
    return double_of((static_cast<u64>(w & 0x80000000u) << 32) | 0x7FF0000000000000ull |
                     (static_cast<u64>(w & 0x007FFFFFu) << 29));
  return d;
#endif
}

// stfs of a nonzero value below the single range: denormalised by truncation, or only
// the sign for magnitudes too small even for a denormal.
PPC_COLD_CONST inline u32 double_to_denormal_single(u64 x) {
  const u32 exp = static_cast<u32>(x >> 52) & 0x7FFu;
  const u32 sign = static_cast<u32>(x >> 32) & 0x80000000u;
  if (exp < 874u) return sign;
  const u64 mantissa = (x & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
  return sign | static_cast<u32>(mantissa >> (926u - exp));
}

// Double to single-precision bits as stfs does it: bit selection without rounding for
// values in the single range, zeros, infinities and NaNs; denormalisation (truncating)
// below it; only the sign for magnitudes too small even for a denormal.
PPC_INLINE u32 double_to_single(double d) {
#if defined(__x86_64__) && defined(__AVX512F__)
  // Below 2^128 the selection is a conversion rounding toward zero (denormals and zeros
  // included), here one that touches neither the mode nor the flags; above it, and for
  // infinities and NaNs, the bits are selected. One statement: a branch the compiler
  // sees costs compile time in every later pass, for every store.
  alignas(16) static constexpr u64 kMagnitude[2] = {0x7FFFFFFFFFFFFFFFull, 0};
  static constexpr double kSingleRange = 0x1p128;
  u64 bits, scratch;
  double magnitude;
  asm("vandpd %[magnitude_mask], %[d], %[magnitude]\n\t"
      "vucomisd %[range], %[magnitude]\n\t"
      "jae 2f\n\t"  // 2^128 or above
      "jp 2f\n\t"   // a NaN
      "vcvtsd2ss %{rz-sae%}, %[d], %[d], %[magnitude]\n\t"
      "vmovd %[magnitude], %k[bits]\n"
      ".subsection 1\n"
      "2:\n\t"
      "vmovq %[d], %[bits]\n\t"
      "mov %[bits], %[scratch]\n\t"
      "shr $29, %[scratch]\n\t"
      "and $0x3FFFFFFF, %k[scratch]\n\t"
      "shr $32, %[bits]\n\t"
      "and $0xC0000000, %k[bits]\n\t"
      "or %k[scratch], %k[bits]\n\t"
      "jmp 3f\n"
      ".previous\n"
      "3:"
      : [bits] "=&r"(bits), [scratch] "=&r"(scratch), [magnitude] "=&x"(magnitude)
      : [d] "x"(d), [magnitude_mask] "m"(kMagnitude), [range] "m"(kSingleRange)
      : "cc");
  return static_cast<u32>(bits);
#else
  const u64 x = bits_of(d);
  // Exponent above 896, or a zero (whose doubled bits wrap to the top).
  if ((x << 1) - 1 >= (897ull << 53) - 1) [[likely]]
    return static_cast<u32>(((x >> 32) & 0xC0000000u) | ((x >> 29) & 0x3FFFFFFFu));
  return double_to_denormal_single(x);
#endif
}

// ---- The FPSCR ----

// Recomputes the summary bits VX and FEX from the individual bits.
PPC_INLINE u32 fpscr_summarised(u32 f) {
  f &= ~(fpscr::kVX | fpscr::kFEX);
  if (f & fpscr::kVXAll) f |= fpscr::kVX;
  // Enable bits 0x80..0x08 (VE OE UE ZE XE) sit 22 places below VX OX UX ZX XX.
  if ((f >> 22) & f & 0xF8u) f |= fpscr::kFEX;
  return f;
}

// Sets exception bits; FX is set when one of them goes from 0 to 1.
PPC_INLINE u32 fpscr_raised(u32 f, u32 bits) {
  if (bits & ~f) f |= fpscr::kFX;
  return fpscr_summarised(f | bits);
}

// Takes the exceptions the host recorded and those of the rare paths into the FPSCR.
PPC_COLD inline void take_exceptions(Context& c, u32 state) {
  c.fpscr = fpscr_raised(c.fpscr, host_exception_bits(state) | c.fpscr_pending | c.fp_rare_bits);
  c.fpscr_pending = 0;
  c.fp_rare_bits = 0;
  set_host_state(state & ~kHostFlags);
}
PPC_INLINE void fold_exceptions(Context& c) {
  const u32 state = host_state();  // clobbers memory: fp_rare_bits is read after it
  if ((state & kHostExceptionFlags) | c.fpscr_pending | c.fp_rare_bits) [[unlikely]]
    take_exceptions(c, state);
}

// FR, FI and FPRF of the noted operation: its result is computed again in the guest's
// mode and rounded toward zero. FI is the inexactness; FR says the rounding increased the
// magnitude; FPRF is the class of the result in its precision, so a single-precision
// result too small for a normal single is a denormal (FPRF is left alone by the integer
// conversions, for which the processor leaves it undefined). A compare after the
// operation has written FPCC, which then stays.
PPC_COLD inline void settle(Context& c) {
  const u32 kind = c.fp_kind;
  c.fp_kind = 0;
  const u32 op = kind & fpop::kOpMask;
  if (op == 0) return;
  const double x = c.fp_operand[0], y = c.fp_operand[1], z = c.fp_operand[2];
  u32 f = c.fpscr & ~(fpscr::kFR | fpscr::kFI);
  if (op == fpop::kConvert || op == fpop::kConvertZ) {
    bool invalid = false;
    const u32 word = static_cast<u32>(to_int_word(x, op == fpop::kConvertZ ? 1u : (c.fpscr & fpscr::kRN), &invalid));
    const double value = static_cast<double>(static_cast<s32>(word));
    if (!invalid && value != x) f |= fpscr::kFI | (__builtin_fabs(value) > __builtin_fabs(x) ? fpscr::kFR : 0u);
    c.fpscr = f;
    return;
  }
  // The flags and rare bits of the repeated operation were counted the first time. Both
  // host-state statements clobber memory, so the rare bits are read and put back around
  // what the rare path writes unseen.
  const u32 saved = host_state();
  const u32 rare_bits = c.fp_rare_bits;
  const TowardZero t = toward_zero(kind, x, y, z);
  double r = compute(kind, x, y, z, c);
  pin(r);
  set_host_state(saved);
  c.fp_rare_bits = rare_bits;
  // An overflow (rounded to infinity) leaves FR undefined: it stays 0.
  if (t.inexact) f |= fpscr::kFI | (__builtin_fabs(r) > __builtin_fabs(t.value) && !__builtin_isinf(r) ? fpscr::kFR : 0u);
  const u32 kept = (kind & fpop::kFpccWritten) ? fpscr::kFPCC : 0u;
  c.fpscr = (f & ~(fpscr::kFPRF & ~kept)) | (result_class(r, kind & fpop::kSingle) & ~kept);
}

}  // namespace ppc::detail

namespace ppc {

// Brings Context::fpscr up to date: the exceptions the host recorded since the last call,
// and FR, FI and FPRF of the last arithmetic operation. Anything that reads fpscr from
// outside the ops (an exception handler, a test) calls this first.
PPC_INLINE void sync_fpscr(Context& c) {
  detail::fold_exceptions(c);
  if (c.fp_kind & detail::fpop::kOpMask) detail::settle(c);
}

// Sets the whole FPSCR (the summary bits follow the others) and the host's rounding mode
// to its RN, and forgets what the host recorded outside guest code: what a guest starts
// with, and how anything outside the ops writes the FPSCR.
PPC_INLINE void set_fpscr(Context& c, u32 value) {
  c.fpscr = detail::fpscr_summarised(value);
  c.fpscr_pending = 0;
  c.fp_rare_bits = 0;
  c.fp_kind = 0;
  const u32 state = detail::host_state();
  detail::set_host_state((state & ~(detail::kHostFlags | detail::kHostRounding)) |
                         detail::host_rounding(value & fpscr::kRN));
}

}  // namespace ppc

namespace ppc::detail {

PPC_INLINE void set_cr1(Context& c) {
  fold_exceptions(c);
  c.cr[1] = static_cast<u8>(c.fpscr >> 28);
}

// Follows a write of the FPSCR by an instruction: the host's rounding mode, when RN
// changed.
PPC_INLINE void fpscr_written(Context& c, u32 old_rn) {
  const u32 rn = c.fpscr & fpscr::kRN;
  if (rn != old_rn) [[unlikely]] {
    const u32 state = host_state();
    set_host_state((state & ~kHostRounding) | host_rounding(rn));
  }
}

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
    c.fpscr_pending |= bits;
  }
  c.cr[crf] = f;
  c.fpscr = (c.fpscr & ~fpscr::kFPCC) | (static_cast<u32>(f) << 12);
  c.fp_kind |= fpop::kFpccWritten;
}

}  // namespace ppc::detail

#if defined(__x86_64__)
asm(PPC_KEEP_ALL_THUNK(PPC_FP_RARE_THUNK, "varnok_fp_rare"));
#endif
