// Floating-point instructions against qemu-ppc: double and single arithmetic with the
// fused multiply-adds, conversions to integer under every rounding mode, frsp, fsel,
// the moves, compares (CR field and FPSCR) and the FPSCR moves.
//
// The FPSCR's exception bits and CR1 are compared everywhere; the result class (FPRF)
// and FR, FI, which the runtime does not keep, only for compares and FPSCR moves.
#include <gtest/gtest.h>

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

constexpr u64 kQNaN = 0x7FF8000000000123ull;
constexpr u64 kSNaN = 0x7FF0000000000456ull;
constexpr u64 kNegQNaN = 0xFFF8000000000789ull;
const double kInf = std::numeric_limits<double>::infinity();
// FR, FI and FPRF: set by arithmetic on the processor, not kept by the runtime.
constexpr u32 kResultClass = 0x0007F000u;
// Sticky bits already set before the instruction: they stay, and the summaries follow.
// The architecture sets FX only when an exception bit changes from 0 to 1 (the runtime
// does so); qemu sets it on every exception, so FX is not compared then.
constexpr u32 kStickyBefore = ppc::fpscr::kXX | ppc::fpscr::kVXSNAN | ppc::fpscr::kVX;

void ignore_fx_when_sticky(Case& c) {
  if (c.fpscr == 0) return;
  c.compare.fpscr_mask &= ~ppc::fpscr::kFX;
  c.compare.cr_mask &= ~0x08000000u;  // CR1's copy of FX
}

const u64 kValues[] = {bits(0.0),       bits(-0.0),        bits(1.0),     bits(-1.5),       bits(3.0),
                       bits(1.0 / 3.0), bits(1e308),       bits(-1e-310), bits(kInf),       bits(-kInf),
                       kQNaN,           kSNaN,             kNegQNaN,      bits(0.1f),       bits(0x1p-149),
                       bits(16777217.0), bits(0.5),        bits(-2.5)};
const u64 kFewValues[] = {bits(0.0), bits(-0.0), bits(1.0), bits(-1.5), bits(1.0 / 3.0), bits(1e308),
                          bits(kInf), kQNaN, kSNaN, bits(3.0), bits(16777217.0)};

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
  c.compare.fpscr_mask = ~kResultClass;
  return c;
}

void expect_agrees(const Cases& cases) {
  const std::string report = cases.check();
  EXPECT_TRUE(report.empty()) << report;
}

using Fab = void (*)(Context&, int, int, int, int);
using Fabc = void (*)(Context&, int, int, int, int, int);
using Fb = void (*)(Context&, int, int, int);

TEST(FloatOracle, ArithmeticDoubleAndSingle) {
  Cases cases;
  const std::pair<const char*, Fab> two[] = {{"fadd", ppc::op::fadd},   {"fsub", ppc::op::fsub},
                                             {"fdiv", ppc::op::fdiv},   {"fadds", ppc::op::fadds},
                                             {"fsubs", ppc::op::fsubs}, {"fdivs", ppc::op::fdivs}};
  const std::pair<const char*, Fab> mul[] = {{"fmul", ppc::op::fmul}, {"fmuls", ppc::op::fmuls}};
  for (int rc = 0; rc < 2; ++rc)
    for (u32 fpscr : {0u, kStickyBefore})
      for (u64 a : kValues)
        for (u64 b : kValues) {
          for (const auto& [name, op_fn] : two) {
            cases.add(make(form(name, rc) + " 1,2,3", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, rc); }, 0, a,
                           b, 0, fpscr));
            ignore_fx_when_sticky(cases.back());
          }
          for (const auto& [name, op_fn] : mul) {
            cases.add(make(form(name, rc) + " 1,2,3", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, rc); }, 0, a,
                           b, 0, fpscr));
            ignore_fx_when_sticky(cases.back());
          }
        }
  // Overflow, underflow (tiny and inexact, or tiny and exact), divide by zero, at the
  // edges of both precisions.
  const u64 edges[][2] = {{bits(1e308), bits(10.0)},      {bits(0x1p-1022), bits(0x1p-3)}, {bits(0x1p-1022), bits(0.75)},
                          {bits(3e38), bits(2.0)},        {bits(0x1p-126), bits(0x1p-3)},  {bits(0x1p-126), bits(0.7)},
                          {bits(1.0), bits(0.0)},         {bits(-0.0), bits(0.0)},         {bits(0x1p-149), bits(0.5)},
                          {bits(0x1.fffffep127), bits(1.0 + 0x1p-23)}, {bits(0x1p-126), bits(1.0 - 0x1p-26)},
                          {bits(0x1p-1022), bits(1.0 - 0x1p-54)}, {bits(-0x1p-1022), bits(1.0 + 0x1p-53)}};
  for (const auto& e : edges)
    for (int rc = 0; rc < 2; ++rc) {
      for (const auto& [name, op_fn] : two)
        cases.add(make(form(name, rc) + " 1,2,3", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, rc); }, 0, e[0], e[1]));
      for (const auto& [name, op_fn] : mul)
        cases.add(make(form(name, rc) + " 1,2,3", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, rc); }, 0, e[0], e[1]));
    }
  expect_agrees(cases);
}

TEST(FloatOracle, FusedMultiplyAdd) {
  Cases cases;
  const std::pair<const char*, Fabc> fused[] = {
      {"fmadd", ppc::op::fmadd},   {"fmsub", ppc::op::fmsub},   {"fnmadd", ppc::op::fnmadd},
      {"fnmsub", ppc::op::fnmsub}, {"fmadds", ppc::op::fmadds}, {"fmsubs", ppc::op::fmsubs},
      {"fnmadds", ppc::op::fnmadds}, {"fnmsubs", ppc::op::fnmsubs}};
  for (u64 a : kFewValues)
    for (u64 cc : kFewValues)
      for (u64 b : kFewValues)
        for (const auto& [name, op_fn] : fused)
          for (int rc = 0; rc < 2; ++rc) {
            // frD = frA * frC +- frB with frA = f2, frC = f3, frB = f4.
            cases.add(make(form(name, rc) + " 1,2,3,4", [fn = op_fn, rc](Context& c, u8*) { fn(c, 1, 2, 3, 4, rc); }, 0,
                           a, cc, b));
            // Infinity times zero plus a signalling NaN has two invalid causes, and the
            // architecture records both; qemu records only VXIMZ.
            const bool imz = (a == bits(kInf) && (cc == bits(0.0) || cc == bits(-0.0))) ||
                             (cc == bits(kInf) && (a == bits(0.0) || a == bits(-0.0)));
            if (imz && b == kSNaN) cases.back().compare.fpscr_mask &= ~ppc::fpscr::kVXSNAN;
          }
  // Results that round up to the smallest normal single: tiny before rounding.
  for (int rc = 0; rc < 2; ++rc)
    cases.add(make(form("fmadds", rc) + " 1,2,3,4", [rc](Context& c, u8*) { ppc::op::fmadds(c, 1, 2, 3, 4, rc); }, 0,
                   bits(0x1p-126), bits(1.0 - 0x1p-26), bits(0x1p-160)));
  // One rounding, not two: (1 + 2^-52)^2 - 1 keeps the 2^-104 term only when fused.
  const u64 x = bits(1.0 + 0x1p-52);
  cases.add(make("fmsub 1,2,3,4", [](Context& c, u8*) { ppc::op::fmsub(c, 1, 2, 3, 4, 0); }, 0, x, x, bits(1.0)));
  cases.add(make("fmadds 1,2,3,4", [](Context& c, u8*) { ppc::op::fmadds(c, 1, 2, 3, 4, 0); }, 0, bits(1.0 + 0x1p-23),
                 bits(1.0 - 0x1p-23), bits(-1.0)));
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
    for (u32 rn = 0; rn < 4; ++rn) {
      // Only the low word of the result is defined; the console leaves 0xFFF80000 above.
      Case w = make("fctiw. 1,2", [](Context& c, u8*) { ppc::op::fctiw(c, 1, 2, 1); }, 0, v, 0, 0, rn);
      w.compare.fpr_bits[0] = 0xFFFFFFFFull;
      cases.add(w);
      Case z = make("fctiwz. 1,2", [](Context& c, u8*) { ppc::op::fctiwz(c, 1, 2, 1); }, 0, v, 0, 0, rn);
      z.compare.fpr_bits[0] = 0xFFFFFFFFull;
      cases.add(z);
    }
  const std::pair<const char*, Fb> moves[] = {{"frsp", ppc::op::frsp},   {"fmr", ppc::op::fmr},
                                              {"fneg", ppc::op::fneg},   {"fabs", ppc::op::fabs_},
                                              {"fnabs", ppc::op::fnabs}};
  for (u64 v : kValues)
    for (const auto& [name, op_fn] : moves)
      cases.add(make(std::string(name) + " 1,2", [fn = op_fn](Context& c, u8*) { fn(c, 1, 2, 0); }, 0, v));
  for (u64 v : {bits(1e39), bits(-1e39), bits(1e-46), bits(0x1p-126 * (1 - 0x1p-25)), bits(1.0 + 0x1p-24),
                bits(1.0 + 0x1p-24 + 0x1p-50)})
    cases.add(make("frsp. 1,2", [](Context& c, u8*) { ppc::op::frsp(c, 1, 2, 1); }, 0, v));
  for (u64 a : {bits(0.0), bits(-0.0), bits(1.0), bits(-1.0), kQNaN, bits(-kInf)})
    cases.add(make("fsel 1,2,3,4", [](Context& c, u8*) { ppc::op::fsel(c, 1, 2, 3, 4, 0); }, 0, a, kSNaN, bits(-7.0)));
  expect_agrees(cases);
}

TEST(FloatOracle, ComparesAndFpscr) {
  Cases cases;
  for (u64 a : kValues)
    for (u64 b : kValues) {
      Case u = make("fcmpu 5,2,3", [](Context& c, u8*) { ppc::op::fcmpu(c, 5, 2, 3); }, 0, a, b);
      u.compare.fpscr_mask = 0xFFFFFFFFu;
      cases.add(u);
      Case o = make("fcmpo 0,2,3", [](Context& c, u8*) { ppc::op::fcmpo(c, 0, 2, 3); }, 0, a, b);
      // qemu also sets FPRF's class bit C on an unordered fcmpo, as if the compare had a
      // NaN result; a compare writes FPCC only.
      o.compare.fpscr_mask = 0xFFFEFFFFu;
      cases.add(o);
    }
  const u32 fpscrs[] = {0u, 0x01000003u, 0x92081000u, 0x06000002u};
  auto add_fpscr_case = [&](std::string text, std::function<void(Context&, u8*)> run, u32 fpscr, u64 f1 = 0) {
    Case c = make(std::move(text), std::move(run), f1, 0, 0, 0, fpscr);
    c.compare.fpscr_mask = 0xFFFFFFFFu;
    c.compare.cr_mask = 0xFFFFFFFFu;
    c.compare.fpr_bits[0] = 0xFFFFFFFFull;  // mffs: only the low word is defined
    cases.add(c);
  };
  for (u32 f : fpscrs) {
    for (int rc = 0; rc < 2; ++rc) {
      add_fpscr_case(form("mffs", rc) + " 1", [rc](Context& c, u8*) { ppc::op::mffs(c, 1, rc); }, f);
      for (int bit : {0, 1, 2, 3, 7, 12, 21, 30, 31})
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
      for (int crf : {0, 1, 3, 7})
        for (int imm : {0, 5, 7, crf == 7 ? 3 : 15})
          add_fpscr_case(form("mtfsfi", rc) + " " + std::to_string(crf) + "," + std::to_string(imm),
                         [crf, imm, rc](Context& c, u8*) { ppc::op::mtfsfi(c, crf, imm, rc); }, f);
      for (int fm : {0xFF, 0x80, 0x01, 0x7E})
        add_fpscr_case(form("mtfsf", rc) + " " + std::to_string(fm) + ",1",
                       [fm, rc](Context& c, u8*) { ppc::op::mtfsf(c, fm, 1, rc); }, f, 0xFFF00000F7F0F503ull);
    }
    for (int s : {0, 1, 3, 7})
      add_fpscr_case("mcrfs 6," + std::to_string(s), [s](Context& c, u8*) { ppc::op::mcrfs(c, 6, s); }, f);
  }
  expect_agrees(cases);
}

}  // namespace
