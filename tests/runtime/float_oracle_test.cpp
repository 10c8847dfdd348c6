// Floating-point instructions against qemu-ppc: double and single arithmetic with the
// fused multiply-adds and frsp in all four rounding modes, conversions to integer, fsel,
// the moves, compares (CR field and FPSCR), the FPSCR moves, short sequences that read
// the FPSCR after other instructions, and the paired singles element by element against
// the scalar single-precision instruction.
//
// The whole FPSCR and CR1 are compared, except FR: qemu never sets it (see FloatStatus in
// fpscr_test.cpp for FR).
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "oracle.h"

namespace {

using oracle::bits;
using oracle::Case;
using oracle::Cases;
using ppc::Context;
using ppc::u32;
using ppc::u64;
using ppc::u8;
namespace fpscr = ppc::fpscr;

constexpr u64 kQNaN = 0x7FF8000000000123ull;
constexpr u64 kSNaN = 0x7FF0000000000456ull;
constexpr u64 kNegQNaN = 0xFFF8000000000789ull;
const double kInf = std::numeric_limits<double>::infinity();
const double kMaxDouble = std::numeric_limits<double>::max();
const double kMaxSingle = std::numeric_limits<float>::max();
// Sticky bits already set before the instruction: they stay, and the summaries follow.
// The architecture sets FX only when an exception bit changes from 0 to 1 (the runtime
// does so); qemu sets it on every exception, so FX is not compared then.
constexpr u32 kStickyBefore = fpscr::kXX | fpscr::kVXSNAN | fpscr::kVX;
constexpr u32 kModes[] = {0, 1, 2, 3};  // RN: nearest, toward zero, toward +Inf, toward -Inf

void ignore_fx_when_sticky(Case& c) {
  if ((c.fpscr & ~fpscr::kRN) == 0) return;
  c.compare.fpscr_mask &= ~fpscr::kFX;
  c.compare.cr_mask &= ~0x08000000u;  // CR1's copy of FX
}

const u64 kValues[] = {bits(0.0),       bits(-0.0),        bits(1.0),     bits(-1.5),       bits(3.0),
                       bits(1.0 / 3.0), bits(1e308),       bits(-1e-310), bits(kInf),       bits(-kInf),
                       kQNaN,           kSNaN,             kNegQNaN,      bits(0.1f),       bits(0x1p-149),
                       bits(16777217.0), bits(0.5),        bits(-2.5)};
const u64 kFewValues[] = {bits(0.0), bits(-0.0), bits(1.0), bits(-1.5), bits(1.0 / 3.0), bits(1e308),
                          bits(kInf), kQNaN, kSNaN, bits(3.0), bits(16777217.0)};

// Operand pairs at the edges of both precisions, for every two-operand operation: results
// that overflow, that underflow (tiny and inexact, or tiny and exact), that land on the
// smallest normal number from below or exactly, that divide by zero, that are exact, and
// that round differently in each mode.
const u64 kEdgePairs[][2] = {
    {bits(1e308), bits(10.0)},
    {bits(kMaxDouble), bits(kMaxDouble)},
    {bits(kMaxDouble), bits(1.0 + 0x1p-52)},
    {bits(1.0), bits(kMaxDouble)},
    {bits(0x1p-1022), bits(0x1p-3)},
    {bits(0x1p-1022), bits(0.75)},
    {bits(0x1p-1022), bits(-1.0)},  // exact: nothing to record but the class
    {bits(0x1p-1022), bits(1.0 - 0x1p-53)},  // halfway below the smallest normal
    // m(1 - 2^-104): tiny before rounding, not after rounding to 53 bits as the host judges
    {bits((1.0 - 0x1p-52) * 0x1p-511), bits((1.0 + 0x1p-52) * 0x1p-511)},
    {bits(-(1.0 - 0x1p-52) * 0x1p-511), bits((1.0 + 0x1p-52) * 0x1p-511)},
    {bits(0x1p-1074), bits(0x1p-1074)},
    {bits(0x1p-1073), bits(-0x1p-1074)},
    {bits(3e38), bits(2.0)},
    {bits(kMaxSingle), bits(kMaxSingle)},
    {bits(kMaxSingle), bits(1.0 + 0x1p-23)},
    {bits(0x1p-126), bits(0x1p-3)},
    {bits(0x1p-126), bits(0.7)},
    {bits(0x1p-126), bits(-1.0)},
    {bits(0x1p-126), bits(1.0 - 0x1p-24)},
    {bits(0x1p-126), bits(-0x1p-160)},  // the same for single precision: 2^-126 - 2^-160
    {bits((1.0 - 0x1p-23) * 0x1p-63), bits((1.0 + 0x1p-23) * 0x1p-63)},
    {bits(0x1p-149), bits(0.5)},
    {bits(0x1p-149), bits(1.5)},
    {bits(0x1.fffffep127), bits(1.0 + 0x1p-23)},
    {bits(1.0), bits(0.0)},
    {bits(-0.0), bits(0.0)},
    {bits(1.0), bits(1.0)},
    {bits(1.0), bits(-1.0)},
    {bits(1.0), bits(0x1p-53)},
    {bits(1.0), bits(3 * 0x1p-54)},
    {bits(-1.0), bits(0x1p-60)},
    {0x3FF0000000000000ull, 0x3FD5555560000000ull},  // 1.0f and 0x3EAAAAAB as doubles
    {bits(1.0 + 0x1p-23), bits(0x1p-24)},  // a single tie: to even, or by the mode
    {bits(1.0), bits(0x1p-24 + 0x1p-60)},
    {bits(3.0), bits(7.0)},
};

std::string form(const std::string& mnemonic, int rc) { return mnemonic + (rc ? "." : ""); }

Case make(std::string text, std::function<void(Context&, u8*)> run, u64 f1, u64 f2, u64 f3 = 0, u64 f4 = 0,
          u32 fpscr = 0) {
  Case c;
  c.text = std::move(text);
  c.run = std::move(run);
  c.fpr[0] = f1;
  c.fpr[1] = f2;
  c.fpr[2] = f3;
  c.fpr[3] = f4;
  c.fpscr = fpscr;
  c.cr = 0x0F0F0F0Fu;
  c.compare.fpscr_mask = ~fpscr::kFR;
  const std::string mnemonic = c.text.substr(0, c.text.find_first_of(" .;"));
  c.compare.single_result = mnemonic.back() == 's' || mnemonic == "frsp";
  return c;
}

void expect_agrees(const Cases& cases) {
  const std::string report = cases.check();
  EXPECT_TRUE(report.empty()) << report;
}

using Fab = void (*)(Context&, int, int, int, int);
using Fabc = void (*)(Context&, int, int, int, int, int);
using Fb = void (*)(Context&, int, int, int);

const std::pair<const char*, Fab> kTwoOperand[] = {
    {"fadd", ppc::op::fadd},   {"fsub", ppc::op::fsub},   {"fmul", ppc::op::fmul},   {"fdiv", ppc::op::fdiv},
    {"fadds", ppc::op::fadds}, {"fsubs", ppc::op::fsubs}, {"fmuls", ppc::op::fmuls}, {"fdivs", ppc::op::fdivs}};
const std::pair<const char*, Fabc> kFused[] = {
    {"fmadd", ppc::op::fmadd},     {"fmsub", ppc::op::fmsub},     {"fnmadd", ppc::op::fnmadd},
    {"fnmsub", ppc::op::fnmsub},   {"fmadds", ppc::op::fmadds},   {"fmsubs", ppc::op::fmsubs},
    {"fnmadds", ppc::op::fnmadds}, {"fnmsubs", ppc::op::fnmsubs}};

bool is_single(u64 v) {
  const double d = ppc::double_of(v);
  return d != d || static_cast<double>(static_cast<float>(d)) == d;
}

// The architecture leaves a single-precision operation on operands that are no single
// values undefined. The runtime rounds the double result to single there, which differs
// from qemu's exact rounding only where the double result lies halfway between two
// singles (for single operands that cannot be wrong); the result is not compared then.
void skip_undefined_single(Case& c, const std::string& name, u64 a, u64 b, u32 fpscr) {
  if (name.back() != 's' || (fpscr & fpscr::kRN) != 0 || (is_single(a) && is_single(b))) return;
  const double x = ppc::double_of(a), y = ppc::double_of(b);
  const double r = name == "fadds" ? x + y : name == "fsubs" ? x - y : name == "fmuls" ? x * y : x / y;
  if ((ppc::bits_of(r) & 0x1FFFFFFFull) == 0x10000000ull) c.compare.fpr_bits[0] = 0;
}

void add_two_operand(Cases& cases, u64 a, u64 b, u32 fpscr, int rc) {
  for (const auto& [name, op_fn] : kTwoOperand) {
    // frD, frA, frB (or frC for the multiplies): f1, f2, f3.
    cases.add(make(form(name, rc) + " 1,2,3", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, rc); }, 0, a, b, 0,
                   fpscr));
    ignore_fx_when_sticky(cases.back());
    skip_undefined_single(cases.back(), name, a, b, fpscr);
  }
}

TEST(FloatOracle, ArithmeticInEveryRoundingMode) {
  Cases cases;
  for (u32 rn : kModes)
    for (u64 a : kValues)
      for (u64 b : kValues) add_two_operand(cases, a, b, rn, (a ^ b ^ rn) & 1);
  for (u32 sticky : {0u, kStickyBefore})
    for (int rc = 0; rc < 2; ++rc)
      for (u64 a : kFewValues)
        for (u64 b : kFewValues) add_two_operand(cases, a, b, sticky, rc);
  for (u32 rn : kModes)
    for (const auto& e : kEdgePairs)
      for (int rc = 0; rc < 2; ++rc) {
        add_two_operand(cases, e[0], e[1], rn, rc);
        add_two_operand(cases, e[1], e[0], rn, rc);
      }
  expect_agrees(cases);
}

// The negated fused forms (frA = f2, frC = f3, frB = f4) round, then negate; qemu
// negates, then rounds. Toward +Inf the first gives -RU(x) = RD(-x), what qemu gives
// toward -Inf: so in the directed modes qemu runs them in the other one. Not for an exact
// zero, whose sign follows the mode alone (+0, or -0 toward -Inf): negated after rounding
// it is -0 toward +Inf and +0 toward -Inf, which qemu gives in no mode; its sign and class
// are not compared.
void compare_negated_with_qemu(Case& c) {
  if ((c.fpscr & fpscr::kRN) < 2) return;
  const bool subtract = c.text.find("sub") != std::string::npos;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double sum = std::fma(ppc::double_of(c.fpr[1]), ppc::double_of(c.fpr[2]),
                                 subtract ? -ppc::double_of(c.fpr[3]) : ppc::double_of(c.fpr[3]));
  if (sum == 0.0 && !std::fetestexcept(FE_INEXACT)) {
    c.compare.fpr_bits[0] &= ~0x8000000000000000ull;
    c.compare.fpscr_mask &= ~fpscr::kFPRF;
    return;
  }
  c.fpscr ^= 1;
  c.compare.fpscr_mask &= ~fpscr::kRN;
  c.run = [run = c.run](Context& ctx, u8* base) {
    ppc::set_fpscr(ctx, ctx.fpscr ^ 1);
    run(ctx, base);
  };
}

TEST(FloatOracle, FusedMultiplyAddInEveryRoundingMode) {
  Cases cases;
  auto add = [&](u64 a, u64 cc, u64 b, u32 fpscr, int rc) {
    for (const auto& [name, op_fn] : kFused) {
      // frD = frA * frC +- frB with frA = f2, frC = f3, frB = f4.
      cases.add(make(form(name, rc) + " 1,2,3,4", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, 4, rc); }, 0, a,
                     cc, b, fpscr));
      if (name[1] == 'n') compare_negated_with_qemu(cases.back());
      // Infinity times zero plus a signalling NaN has two invalid causes, and the
      // architecture records both; qemu records only VXIMZ.
      const bool imz = (a == bits(kInf) && (cc == bits(0.0) || cc == bits(-0.0))) ||
                       (cc == bits(kInf) && (a == bits(0.0) || a == bits(-0.0)));
      if (imz && b == kSNaN) cases.back().compare.fpscr_mask &= ~fpscr::kVXSNAN;
    }
  };
  for (u64 a : kFewValues)
    for (u64 cc : kFewValues)
      for (u64 b : kFewValues) add(a, cc, b, 0, (a ^ cc ^ b) & 1);
  const u64 addends[] = {bits(0.0), bits(-0.0), bits(1.0), bits(-1.0), bits(0x1p-1074), bits(-0x1p-149),
                         bits(0x1p-160), bits(-kMaxDouble), bits(0x1p-60)};
  for (u32 rn : kModes)
    for (const auto& e : kEdgePairs)
      for (u64 b : addends) add(e[0], e[1], b, rn, (e[0] ^ b) & 1);
  // One rounding, not two: (1 + 2^-52)^2 - 1 keeps the 2^-104 term only when fused; the
  // single forms round once from the exact value.
  for (u32 rn : kModes) {
    const u64 x = bits(1.0 + 0x1p-52);
    add(x, x, bits(1.0), rn, 0);
    add(bits(1.0 + 0x1p-23), bits(1.0 - 0x1p-23), bits(-1.0), rn, 0);
    add(bits(0x1p-126), bits(1.0 - 0x1p-26), bits(0x1p-160), rn, 1);
    add(bits(1.0 + 0x1p-23), bits(1.0 + 0x1p-23), bits(-0x1p-24), rn, 0);
    // Single operands whose exact result lies just above (below) a point halfway between
    // two singles, but rounds to it in double: rounding twice would go to the even single.
    add(bits(1.0 + 0x1p-12), bits(1.0 + 0x1p-12), bits(0x1p-80), rn, 0);
    add(bits(1.0 + 0x1p-12), bits(1.0 + 0x1p-12), bits(-0x1p-80), rn, 1);
    add(bits(-1.0 - 0x1p-12), bits(1.0 + 0x1p-12), bits(0x1p-80), rn, 0);
  }
  expect_agrees(cases);
}

TEST(FloatOracle, RoundToSingleInEveryRoundingMode) {
  Cases cases;
  const u64 values[] = {bits(1e39),           bits(-1e39),          bits(1e-46),         bits(0x1p-126 * (1 - 0x1p-25)),
                        bits(1.0 + 0x1p-24),  bits(1.0 + 0x1p-24 + 0x1p-50), bits(-1.0 - 0x1p-24), bits(kMaxSingle),
                        bits(kMaxSingle * (1 + 0x1p-25)), bits(kMaxSingle * (1 + 0x1p-23)), bits(0x1p-149 * 0.5),
                        bits(0x1p-149 * 0.75), bits(-0x1p-149 * 1.5), bits(0x1p-130 + 0x1p-160), bits(1.0 / 3.0),
                        bits(0x1p-126), bits(-0x1p-127)};
  for (u32 rn : kModes) {
    for (u64 v : values)
      for (int rc = 0; rc < 2; ++rc)
        cases.add(make(form("frsp", rc) + " 1,2", [rc](Context& c, u8*) { ppc::op::frsp(c, 1, 2, rc); }, 0, v, 0, 0, rn));
    for (u64 v : kValues) cases.add(make("frsp 1,2", [](Context& c, u8*) { ppc::op::frsp(c, 1, 2, 0); }, 0, v, 0, 0, rn));
  }
  expect_agrees(cases);
}

TEST(FloatOracle, ConversionsSelectAndMoves) {
  Cases cases;
  const u64 conv[] = {bits(0.5),           bits(1.5),           bits(2.5),         bits(-0.5),
                      bits(-1.5),          bits(-2.5),          bits(0.49999999999999994),
                      bits(2147483647.4),  bits(2147483647.5),  bits(2147483648.0), bits(-2147483648.5),
                      bits(-2147483649.0), bits(1e10),          bits(-1e10),        kQNaN,
                      kSNaN,               bits(kInf),          bits(-kInf),        bits(-0.0),
                      bits(1e-310),        bits(3.7),           bits(-3.7),         bits(-2147483648.0)};
  for (u64 v : conv)
    for (u32 rn : kModes) {
      // Only the low word of the result is defined (the console leaves 0xFFF80000 above),
      // and the architecture leaves FPRF undefined.
      Case w = make("fctiw. 1,2", [](Context& c, u8*) { ppc::op::fctiw(c, 1, 2, 1); }, 0, v, 0, 0, rn);
      w.compare.fpr_bits[0] = 0xFFFFFFFFull;
      w.compare.fpscr_mask &= ~fpscr::kFPRF;
      cases.add(w);
      Case z = make("fctiwz. 1,2", [](Context& c, u8*) { ppc::op::fctiwz(c, 1, 2, 1); }, 0, v, 0, 0, rn);
      z.compare.fpr_bits[0] = 0xFFFFFFFFull;
      z.compare.fpscr_mask &= ~fpscr::kFPRF;
      cases.add(z);
    }
  const std::pair<const char*, Fb> moves[] = {{"fmr", ppc::op::fmr}, {"fneg", ppc::op::fneg},
                                              {"fabs", ppc::op::fabs_}, {"fnabs", ppc::op::fnabs}};
  for (u64 v : kValues)
    for (const auto& [name, op_fn] : moves)
      cases.add(make(std::string(name) + " 1,2", [fn = op_fn](Context& c, u8*) { fn(c, 1, 2, 0); }, 0, v));
  for (u64 a : {bits(0.0), bits(-0.0), bits(1.0), bits(-1.0), kQNaN, bits(-kInf)})
    cases.add(make("fsel 1,2,3,4", [](Context& c, u8*) { ppc::op::fsel(c, 1, 2, 3, 4, 0); }, 0, a, kSNaN, bits(-7.0)));
  expect_agrees(cases);
}

TEST(FloatOracle, ComparesAndFpscr) {
  Cases cases;
  for (u64 a : kValues)
    for (u64 b : kValues) {
      cases.add(make("fcmpu 5,2,3", [](Context& c, u8*) { ppc::op::fcmpu(c, 5, 2, 3); }, 0, a, b));
      Case o = make("fcmpo 0,2,3", [](Context& c, u8*) { ppc::op::fcmpo(c, 0, 2, 3); }, 0, a, b);
      // qemu also sets FPRF's class bit C on an unordered fcmpo, as if the compare had a
      // NaN result; a compare writes FPCC only.
      o.compare.fpscr_mask &= ~fpscr::kC;
      cases.add(o);
    }
  const u32 fpscrs[] = {0u, 0x01000003u, 0x92081000u, 0x06000002u, 0x0007F000u};
  auto add_fpscr_case = [&](std::string text, std::function<void(Context&, u8*)> run, u32 fpscr, u64 f1 = 0) {
    Case c = make(std::move(text), std::move(run), f1, 0, 0, 0, fpscr);
    c.compare.fpscr_mask = 0xFFFFFFFFu;
    c.compare.fpr_bits[0] = 0xFFFFFFFFull;  // mffs: only the low word is defined
    cases.add(c);
  };
  for (u32 f : fpscrs) {
    for (int rc = 0; rc < 2; ++rc) {
      add_fpscr_case(form("mffs", rc) + " 1", [rc](Context& c, u8*) { ppc::op::mffs(c, 1, rc); }, f);
      for (int bit : {0, 1, 2, 3, 7, 12, 13, 14, 15, 21, 30, 31})
        for (int set = 0; set < 2; ++set) {
          add_fpscr_case(form(set ? "mtfsb1" : "mtfsb0", rc) + " " + std::to_string(bit),
                         [bit, set, rc](Context& c, u8*) {
                           if (set) ppc::op::mtfsb1(c, bit, rc);
                           else ppc::op::mtfsb0(c, bit, rc);
                         },
                         f);
          // The architecture has every floating-point instruction but mtfsf and mtfsfi
          // set FX when it sets an exception bit; mtfsb1 does so here, qemu does not.
          if (set) {
            cases.back().compare.fpscr_mask = 0x7FFFFFFFu;
            cases.back().compare.cr_mask = 0xF7FFFFFFu;  // CR1's copy of FX
          }
        }
      // No enable bits together with their exception bits: qemu would raise SIGFPE.
      for (int crf : {0, 1, 3, 4, 7})
        for (int imm : {0, 5, 7, crf == 7 ? 3 : 15})
          add_fpscr_case(form("mtfsfi", rc) + " " + std::to_string(crf) + "," + std::to_string(imm),
                         [crf, imm, rc](Context& c, u8*) { ppc::op::mtfsfi(c, crf, imm, rc); }, f);
      for (int fm : {0xFF, 0x80, 0x01, 0x7E, 0x18})
        add_fpscr_case(form("mtfsf", rc) + " " + std::to_string(fm) + ",1",
                       [fm, rc](Context& c, u8*) { ppc::op::mtfsf(c, fm, 1, rc); }, f, 0xFFF00000F7F0F503ull);
    }
    for (int s : {0, 1, 3, 4, 7})
      add_fpscr_case("mcrfs 6," + std::to_string(s), [s](Context& c, u8*) { ppc::op::mcrfs(c, 6, s); }, f);
  }
  expect_agrees(cases);
}

// What an arithmetic instruction leaves in the FPSCR as the next instructions see it: a
// move or a load changes nothing, a compare replaces FPCC only, mffs and mcrfs read the
// class, a change of the rounding mode takes effect from the next instruction on.
// qemu clears FI in a compare, which the architecture leaves alone, so FI is not compared
// after one; FR is not compared in what mffs and mcrfs read either.
TEST(FloatOracle, FpscrAsLaterInstructionsSeeIt) {
  Cases cases;
  using Run = std::function<void(Context&, u8*)>;
  struct Sequence {
    const char* text;
    Run run;
  } sequences[] = {
      {"fadds 1,2,3; fmr 4,1", [](Context& c, u8*) { ppc::op::fadds(c, 1, 2, 3, 0); ppc::op::fmr(c, 4, 1, 0); }},
      {"fdiv 1,2,3; fcmpu 2,2,3", [](Context& c, u8*) { ppc::op::fdiv(c, 1, 2, 3, 0); ppc::op::fcmpu(c, 2, 2, 3); }},
      {"fmul 1,2,3; mffs 4", [](Context& c, u8*) { ppc::op::fmul(c, 1, 2, 3, 0); ppc::op::mffs(c, 4, 0); }},
      {"fsub 1,2,3; mcrfs 3,3; mcrfs 4,4",
       [](Context& c, u8*) { ppc::op::fsub(c, 1, 2, 3, 0); ppc::op::mcrfs(c, 3, 3); ppc::op::mcrfs(c, 4, 4); }},
      {"fadd 1,2,3; mtfsfi 7,3; fadd 4,2,3",
       [](Context& c, u8*) { ppc::op::fadd(c, 1, 2, 3, 0); ppc::op::mtfsfi(c, 7, 3, 0); ppc::op::fadd(c, 4, 2, 3, 0); }},
      {"fmuls 4,2,3; mtfsb1 30; fmuls 1,2,3",
       [](Context& c, u8*) { ppc::op::fmuls(c, 4, 2, 3, 0); ppc::op::mtfsb1(c, 30, 0); ppc::op::fmuls(c, 1, 2, 3, 0); }},
      {"fdivs 4,2,3; mtfsf 0x1,4; fdivs 1,2,3",
       [](Context& c, u8*) { ppc::op::fdivs(c, 4, 2, 3, 0); ppc::op::mtfsf(c, 0x1, 4, 0); ppc::op::fdivs(c, 1, 2, 3, 0); }},
      {"fmadd 1,2,3,2; fcmpo 6,1,3; fmr 4,2",
       [](Context& c, u8*) { ppc::op::fmadd(c, 1, 2, 3, 2, 0); ppc::op::fcmpo(c, 6, 1, 3); ppc::op::fmr(c, 4, 2, 0); }},
  };
  const u64 pairs[][2] = {{bits(1.0), bits(3.0)},         {bits(-2.0), bits(0.0)},      {bits(0x1p-1022), bits(0x1p-3)},
                          {bits(kMaxDouble), bits(4.0)},  {bits(0.0), bits(-0.0)},      {kQNaN, bits(1.0)},
                          {bits(0x1p-126), bits(0.75)},   {bits(-1.0), bits(1.0 / 3.0)}};
  for (const Sequence& s : sequences)
    for (const auto& p : pairs)
      for (u32 rn : kModes) {
        // f4 holds the value that mtfsf copies: RN 2, toward +Inf.
        Case c = make(s.text, s.run, 0, p[0], p[1], 0x0000000000000002ull, rn);
        if (std::string(s.text).find("mffs") != std::string::npos)
          c.compare.fpr_bits[3] = 0xFFFFFFFFull & ~fpscr::kFR;  // the low word is the FPSCR
        c.compare.cr_mask &= ~0x00040000u;  // FR, as mcrfs 3 copies it into CR3
        // qemu sets FPRF's class bit C on an unordered fcmpo as well; see above.
        if (std::string(s.text).find("fcmp") != std::string::npos) c.compare.fpscr_mask &= ~(fpscr::kC | fpscr::kFI);
        cases.add(c);
      }
  expect_agrees(cases);
}

// Paired singles: qemu runs no paired-single instruction, but each element of one follows
// the scalar single-precision instruction, which qemu runs on the element's operands. The
// element under test takes the case's operands. When it is ps0 the whole FPSCR is compared
// (FR, FI and FPRF describe ps0) while ps1 computes 1 op 1, which raises nothing; when it
// is ps1, ps0 computes 1 op 1 and the result and the exception bits are compared. The
// forms whose halves share one element of frC (ps_muls0 ...) compute the same in both
// halves, with a value in frC's other element that must not be read.
// f2 to f4 as a case starts, for putting them back.
struct InputRegisters {
  explicit InputRegisters(const Context& ctx) : f{ctx.fpr[2], ctx.fpr[3], ctx.fpr[4]} {}
  void restore(Context& ctx) const {
    for (int i = 0; i < 3; ++i) ctx.fpr[2 + i] = f[i];
  }
  ppc::PairedSingle f[3];
};

struct PairedOp {
  const char* scalar;  // the scalar instruction that qemu runs: f1 = f2 op f3 (op f4)
  void (*op3)(Context&, int, int, int, int);
  void (*op4)(Context&, int, int, int, int, int);
  int shared = -1;  // 0 or 1: the element of frC that both halves use
};

Case paired_case(const PairedOp& p, int element, u64 a, u64 b, u64 cc, u32 rn) {
  const int operands = p.op4 ? 3 : 2;
  Case c = make(std::string(p.scalar) + (operands == 3 ? " 1,2,3,4" : " 1,2,3"),
                [p, element](Context& ctx, u8*) {
                  // The inputs arrive in ps0 of f2, f3 and f4: spread them over the halves
                  // (and put them back afterwards, as qemu leaves them).
                  const InputRegisters inputs(ctx);
                  for (int r = 2; r <= 4; ++r) {
                    const double v = ctx.fpr[r].ps0;
                    if (p.shared >= 0) ctx.fpr[r] = {v, v};
                    else ctx.fpr[r] = element == 0 ? ppc::PairedSingle{v, 1.0} : ppc::PairedSingle{1.0, v};
                  }
                  if (p.shared == 0) ctx.fpr[3].ps1 = -7.0;
                  if (p.shared == 1) ctx.fpr[3].ps0 = -7.0;
                  if (p.op4) p.op4(ctx, 1, 2, 3, 4, 0);
                  else p.op3(ctx, 1, 2, 3, 0);
                  if (element == 1) ctx.fpr[1].ps0 = ctx.fpr[1].ps1;
                  inputs.restore(ctx);
                },
                0, a, b, cc, rn);
  if (element == 1 && p.shared < 0) c.compare.fpscr_mask &= ~(fpscr::kFPRF | fpscr::kFI);
  if (p.scalar[1] == 'n') compare_negated_with_qemu(c);
  return c;
}

TEST(FloatOracle, PairedSinglesFollowTheScalarRuleInEachElement) {
  using namespace ppc::op;
  const PairedOp ops[] = {
      {"fadds", ps_add, nullptr},       {"fsubs", ps_sub, nullptr},         {"fmuls", ps_mul, nullptr},
      {"fdivs", ps_div, nullptr},       {"fmuls", ps_muls0, nullptr, 0},    {"fmuls", ps_muls1, nullptr, 1},
      {"fmadds", nullptr, ps_madd},     {"fmsubs", nullptr, ps_msub},       {"fnmadds", nullptr, ps_nmadd},
      {"fnmsubs", nullptr, ps_nmsub},   {"fmadds", nullptr, ps_madds0, 0}, {"fmadds", nullptr, ps_madds1, 1},
  };
  const u64 values[] = {bits(1.0),        bits(-0.0),       bits(3.0),       bits(1.0 / 3.0), kSNaN,
                        bits(kInf),       bits(0x1p-126),   bits(0x1p-149),  bits(kMaxSingle), bits(0.1f),
                        bits(1.0 + 0x1p-23), bits(0x1p-24)};
  Cases cases;
  for (const PairedOp& p : ops)
    for (int element = 0; element < 2; ++element)
      for (u32 rn : kModes)
        for (u64 a : values)
          for (u64 b : values) cases.add(paired_case(p, element, a, b, a ^ (b & 0x8000000000000000ull), rn));
  // ps_sum0 and ps_sum1: frA.ps0 + frB.ps1, into ps0 or ps1; FR, FI and FPRF follow the sum.
  for (int which = 0; which < 2; ++which)
    for (u32 rn : kModes)
      for (u64 a : values)
        for (u64 b : values)
          cases.add(make("fadds 1,2,3",
                         [which](Context& ctx, u8*) {
                           const InputRegisters inputs(ctx);
                           ctx.fpr[2] = {ctx.fpr[2].ps0, 5.0};
                           ctx.fpr[3] = {6.0, ctx.fpr[3].ps0};
                           ctx.fpr[4] = {7.0, 8.0};
                           if (which == 0) {
                             ps_sum0(ctx, 1, 2, 4, 3, 0);
                           } else {
                             ps_sum1(ctx, 1, 2, 4, 3, 0);
                             ctx.fpr[1].ps0 = ctx.fpr[1].ps1;
                           }
                           inputs.restore(ctx);
                         },
                         0, a, b, 0, rn));
  expect_agrees(cases);
}

}  // namespace
