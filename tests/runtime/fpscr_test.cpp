// The FPSCR fields in which qemu-ppc does not follow the processor, worked out by hand
// from the architecture: FR (qemu never sets it), the class of a single-precision result
// too small for a normal single (qemu classes it as the double it also is), and which
// half of a paired-single result the fields describe (qemu runs no paired singles).
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "ppc/recomp.h"
#include "support/hex.h"

namespace {

using ppc::Context;
using ppc::u32;
using ppc::u64;
namespace fpscr = ppc::fpscr;

constexpr u32 kNearest = 0, kTowardZero = 1, kUp = 2, kDown = 3;
constexpr u32 kPlusNormal = 0x04u << 12, kMinusNormal = 0x08u << 12, kPlusDenormal = 0x14u << 12,
              kMinusDenormal = 0x18u << 12, kPlusInfinity = 0x05u << 12;

struct Result {
  u64 ps0, ps1;
  u32 fpscr;
};

// Runs op on f2 = a, f3 = b, f4 = c in rounding mode rn and reads f1 and the FPSCR.
Result run(const std::function<void(Context&)>& op, u32 rn, ppc::PairedSingle a, ppc::PairedSingle b = {},
           ppc::PairedSingle c = {}) {
  Context ctx;
  ppc::set_fpscr(ctx, rn);
  ctx.fpr[2] = a;
  ctx.fpr[3] = b;
  ctx.fpr[4] = c;
  op(ctx);
  ppc::sync_fpscr(ctx);
  const Result r{ppc::bits_of(ctx.fpr[1].ps0), ppc::bits_of(ctx.fpr[1].ps1), ctx.fpscr};
  ppc::set_fpscr(ctx, 0);
  return r;
}
ppc::PairedSingle both(double v) { return {v, v}; }

TEST(FloatStatus, FractionRoundedAndInexactFollowTheRounding) {
  using ppc::op::fadd, ppc::op::fadds, ppc::op::fdiv, ppc::op::fnmadd;
  const double max = std::numeric_limits<double>::max();
  struct Row {
    const char* what;
    std::function<void(Context&)> op;
    u32 rn;
    double a, b, c;
    u64 result;
    u32 fields;  // FR, FI and the class, and any exception bit
  } rows[] = {
      {"1 + 0.75 ulp rounds up", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kNearest, 1.0, 3 * 0x1p-54, 0,
       0x3FF0000000000001ull, fpscr::kFR | fpscr::kFI | kPlusNormal},
      {"1 + 0.25 ulp rounds down", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kNearest, 1.0, 0x1p-54, 0,
       0x3FF0000000000000ull, fpscr::kFI | kPlusNormal},
      {"toward +Inf the same rounds up", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kUp, 1.0, 0x1p-54, 0,
       0x3FF0000000000001ull, fpscr::kFR | fpscr::kFI | kPlusNormal},
      {"toward -Inf a negative sum grows", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kDown, -1.0, -0x1p-54, 0,
       0xBFF0000000000001ull, fpscr::kFR | fpscr::kFI | kMinusNormal},
      {"toward +Inf a negative sum shrinks", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kUp, -1.0, -0x1p-54, 0,
       0xBFF0000000000000ull, fpscr::kFI | kMinusNormal},
      {"exact", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kNearest, 1.0, 1.0, 0, 0x4000000000000000ull, kPlusNormal},
      {"single 1 + 0x3EAAAAAB toward zero", [](Context& c) { fadds(c, 1, 2, 3, 0); }, kTowardZero, 1.0,
       0x1.555556p-2, 0, 0x3FF5555540000000ull, fpscr::kFI | kPlusNormal},
      {"single 1 + 0x3EAAAAAB to nearest", [](Context& c) { fadds(c, 1, 2, 3, 0); }, kNearest, 1.0, 0x1.555556p-2, 0,
       0x3FF5555560000000ull, fpscr::kFR | fpscr::kFI | kPlusNormal},
      {"overflow toward +Inf: FR stays 0", [](Context& c) { fadd(c, 1, 2, 3, 0); }, kUp, 1.0, max, 0,
       0x7FF0000000000000ull, fpscr::kOX | fpscr::kFI | kPlusInfinity},
      {"the smallest normal divided by -1: exact", [](Context& c) { fdiv(c, 1, 2, 3, 0); }, kNearest, 0x1p-1022, -1.0,
       0, 0x8010000000000000ull, kMinusNormal},
      {"negated after rounding up", [](Context& c) { fnmadd(c, 1, 2, 3, 4, 0); }, kUp, 1.0, 1.0, 0x1p-60,
       0xBFF0000000000001ull, fpscr::kFR | fpscr::kFI | kMinusNormal},
  };
  for (const Row& row : rows) {
    const Result r = run(row.op, row.rn, both(row.a), both(row.b), both(row.c));
    EXPECT_EQ(testing_support::hex(r.ps0, 16), testing_support::hex(row.result, 16)) << row.what;
    // XX and FX follow FI and the exception bits; the table lists the rest.
    const u32 listed = ~(fpscr::kRN | fpscr::kXX | fpscr::kFX);
    EXPECT_EQ(testing_support::hex(r.fpscr & listed), testing_support::hex(row.fields & listed)) << row.what;
    EXPECT_EQ((r.fpscr & fpscr::kXX) != 0, (row.fields & fpscr::kFI) != 0) << row.what;
    EXPECT_EQ((r.fpscr & fpscr::kFX) != 0, (r.fpscr & fpscr::kExceptions) != 0) << row.what;
  }
}

TEST(FloatStatus, ConversionsSetFractionRoundedAndInexact) {
  struct Row {
    double x;
    bool toward_zero;
    u32 fields;
  } rows[] = {
      {2.5, false, fpscr::kFI},              // to 2
      {3.5, false, fpscr::kFR | fpscr::kFI},  // to 4
      {-3.5, false, fpscr::kFR | fpscr::kFI},
      {3.7, true, fpscr::kFI},  // fctiwz: 3
      {3.0, false, 0},
      {1e10, false, 0},  // saturated: invalid, neither
  };
  for (const Row& row : rows) {
    const Result r = run([&](Context& c) {
      if (row.toward_zero) ppc::op::fctiwz(c, 1, 2, 0);
      else ppc::op::fctiw(c, 1, 2, 0);
    }, kNearest, both(row.x));
    EXPECT_EQ(r.fpscr & (fpscr::kFR | fpscr::kFI), row.fields) << row.x;
  }
}

TEST(FloatStatus, SingleResultsAreClassedInSinglePrecision) {
  // 2^-149 is a denormal single and a normal double; the class follows the precision of
  // the instruction.
  auto cls = [](const Result& r) { return r.fpscr & fpscr::kFPRF; };
  EXPECT_EQ(cls(run([](Context& c) { ppc::op::fadds(c, 1, 2, 3, 0); }, kNearest, both(0x1p-149), both(0.0))),
            kPlusDenormal);
  EXPECT_EQ(cls(run([](Context& c) { ppc::op::fadd(c, 1, 2, 3, 0); }, kNearest, both(0x1p-149), both(0.0))),
            kPlusNormal);
  EXPECT_EQ(cls(run([](Context& c) { ppc::op::frsp(c, 1, 2, 0); }, kNearest, both(-0x1p-130))), kMinusDenormal);
  EXPECT_EQ(cls(run([](Context& c) { ppc::op::ps_mul(c, 1, 2, 3, 0); }, kNearest, both(0x1p-100), both(0x1p-30))),
            kPlusDenormal);
}

TEST(FloatStatus, PairedSinglesDescribeTheirPs0OrTheirSum) {
  // ps0 is exact and normal, ps1 inexact and negative: the class and FI are those of ps0,
  // the sticky XX gathers both halves.
  const Result add = run([](Context& c) { ppc::op::ps_add(c, 1, 2, 3, 0); }, kNearest, {1.0, -1.0},
                         {1.0, -0x1p-30});
  EXPECT_EQ(add.fpscr & (fpscr::kFPRF | fpscr::kFI | fpscr::kFR), kPlusNormal);
  EXPECT_NE(add.fpscr & fpscr::kXX, 0u);
  // ps_sum1 computes only ps1: the fields describe that sum.
  const Result sum = run([](Context& c) { ppc::op::ps_sum1(c, 1, 2, 4, 3, 0); }, kUp, {-1.0, 5.0},
                         {7.0, -0x1p-30}, {2.0, 3.0});
  EXPECT_EQ(ppc::double_of(sum.ps0), 2.0);  // frC.ps0
  EXPECT_EQ(ppc::double_of(sum.ps1), -1.0);
  EXPECT_EQ(sum.fpscr & (fpscr::kFPRF | fpscr::kFI | fpscr::kFR), kMinusNormal | fpscr::kFI);
}

}  // namespace
