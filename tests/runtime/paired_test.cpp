// Paired-single instructions and quantized loads and stores. qemu cannot run these, so
// the expected values are worked out by hand from the processor's documentation; each
// row says how.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "guest_memory.h"
#include "ppc/recomp.h"

namespace {

using ppc::Context;
using ppc::u32;
using ppc::u64;
using ppc::u8;
using Ram = ppc::Mem::Ram;

// The guest address the quantized load and store tests read from and write to.
constexpr u32 kBuf = 0x80001000u;
const double kInf = std::numeric_limits<double>::infinity();

// Maps a fresh guest memory for each test and unmaps it afterwards, so rows and tests share memory
// only within one test.
class Paired : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ppc::map_guest_memory(memory_, &error_)) << error_; }
  void TearDown() override { ppc::unmap_guest_memory(memory_); }
  u8* base() { return memory_.base; }
  // Writes each value's low byte at consecutive addresses starting at `at`.
  void bytes(std::initializer_list<int> list, u32 at = kBuf) {
    for (int b : list) base()[at++] = static_cast<u8>(b);
  }
  ppc::GuestMemory memory_;
  std::string error_;
};

// GQR fields: load type bits 16-18, load scale bits 24-29; store type bits 0-2, store
// scale bits 8-13.
u32 load_gqr(u32 type, u32 scale) { return (scale << 24) | (type << 16); }
// The store fields sit in the low halfword, so one GQR can hold both a load setting and a store
// setting by OR-ing the two together.
u32 store_gqr(u32 type, u32 scale) { return (scale << 8) | type; }

// Dequantizing divides by 2^scale, where scale is a signed 6-bit field. For example, s8 0x80 is
// -128, and with scale 2 it gives -128 / 4 = -32.
TEST_F(Paired, QuantizedLoadsDequantizeByTypeAndScale) {
  struct Row {
    u32 type, scale;
    std::initializer_list<int> memory;
    int w;
    double ps0, ps1;
    const char* how;
  } rows[] = {
      {4, 0, {0x80, 0xFF}, 0, 128.0, 255.0, "u8, scale 0: the bytes as unsigned numbers"},
      {6, 2, {0x80, 0x7F}, 0, -32.0, 31.75, "s8, scale 2: -128 / 4 and 127 / 4"},
      {5, 8, {0x01, 0x00, 0xFF, 0xFF}, 0, 1.0, 255.99609375, "u16 big-endian, scale 8: 256 / 256, 65535 / 256"},
      {7, 0x3F, {0xFF, 0xFE, 0x40, 0x00}, 0, -4.0, 32768.0, "s16, scale field 0x3F = -1: -2 * 2, 16384 * 2"},
      {0, 5, {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}, 0, 1.0, -2.0, "float: the scale does not apply"},
      {6, 1, {0xFE, 0x7F}, 1, -1.0, 1.0, "W = 1: one s8 (-2 / 2) and ps1 = 1.0"},
  };
  for (const Row& r : rows) {
    // Each row overwrites only its own bytes at kBuf, and the load reads no more than that.
    bytes(r.memory);
    Context c;
    // The last argument to psq_l selects GQR 3.
    c.gqr[3] = load_gqr(r.type, r.scale);
    // The displacement argument 8 is added, so the effective address is kBuf.
    c.gpr[4] = kBuf - 8;
    ppc::op::psq_l<Ram>(c, base(), 1, 4, 8, r.w, 3);
    EXPECT_EQ(c.fpr[1].ps0, r.ps0) << r.how;
    EXPECT_EQ(c.fpr[1].ps1, r.ps1) << r.how;
  }
}

// Quantizing multiplies by 2^scale, truncates toward zero and clamps to the type's range. For s8
// with scale 1, 12.75 * 2 = 25.5 becomes 25.
TEST_F(Paired, QuantizedStoresScaleTruncateAndClamp) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    u32 type, scale;
    double ps0, ps1;
    int w;
    std::vector<int> expected;
    const char* how;
  } rows[] = {
      {4, 0, 300.7, -5.0, 0, {0xFF, 0x00}, "u8: 300.7 clamps to 255, -5 to 0"},
      {6, 1, -70.9, 12.75, 0, {0x80, 0x19}, "s8, x2: -141.8 clamps to -128, 25.5 truncates to 25"},
      {5, 4, 1.5, 4096.0, 0, {0x00, 0x18, 0xFF, 0xFF}, "u16, x16: 24, 65536 clamps to 65535"},
      {7, 0x3E, -10.0, 131073.0, 0, {0xFF, 0xFE, 0x7F, 0xFF}, "s16, scale -2 (x1/4): -2.5 -> -2, 32768.25 -> 32767"},
      {0, 9, 1.0, -0.5, 0, {0x3F, 0x80, 0, 0, 0xBF, 0, 0, 0}, "float: the scale does not apply"},
      {7, 0, nan, -1.0, 0, {0x00, 0x00, 0xFF, 0xFF}, "s16: a NaN stores 0"},
      {4, 0, 7.0, 9.0, 1, {0x07, 0xAA}, "W = 1: only ps0 is written"},
  };
  for (const Row& r : rows) {
    // 0xAA marks bytes the store must not touch; the W = 1 row expects it at byte 1.
    std::memset(base() + kBuf, 0xAA, 16);
    Context c;
    // The store reads its GQR (GQR 5 here) and its address (r6 + 0) from the last and third-last
    // arguments.
    c.gqr[5] = store_gqr(r.type, r.scale);
    c.fpr[2] = {r.ps0, r.ps1};
    c.gpr[6] = kBuf;
    ppc::op::psq_st<Ram>(c, base(), 2, 6, 0, r.w, 5);
    for (std::size_t i = 0; i < r.expected.size(); ++i)
      EXPECT_EQ(base()[kBuf + i], r.expected[i]) << r.how << ", byte " << i;
  }
}

// Walks a chain of indexed and update forms, where each address depends on the register updates
// before it.
TEST_F(Paired, QuantizedAddressingForms) {
  bytes({1, 2, 3, 4, 5, 6});
  Context c;
  // Type 4 (u8) with scale 0 both ways, so each byte loads as its own value.
  c.gqr[0] = load_gqr(4, 0) | store_gqr(4, 0);
  c.gpr[3] = kBuf;
  c.gpr[4] = 2;
  // The address is r3 + r4 = kBuf + 2, so the bytes 3 and 4 are loaded.
  ppc::op::psq_lx<Ram>(c, base(), 1, 3, 4, 0, 0);  // kBuf + 2
  EXPECT_EQ(c.fpr[1].ps0, 3.0);
  EXPECT_EQ(c.fpr[1].ps1, 4.0);
  ppc::op::psq_lu<Ram>(c, base(), 1, 3, 4, 0, 0);  // kBuf + 4, r3 updated
  EXPECT_EQ(c.fpr[1].ps0, 5.0);
  EXPECT_EQ(c.gpr[3], kBuf + 4);
  // The address is kBuf + 4 + 2; W = 1 reads a single byte, and the test expects it to be 0.
  ppc::op::psq_lux<Ram>(c, base(), 1, 3, 4, 1, 0);  // kBuf + 6
  EXPECT_EQ(c.gpr[3], kBuf + 6);
  c.gpr[7] = kBuf;
  // Stores ps0 = 0 as one byte at kBuf.
  ppc::op::psq_stx<Ram>(c, base(), 1, 0, 7, 1, 0);  // rA = 0: the address is rB
  // Stores at r7 + 1 = kBuf + 1 and sets r7 to that address.
  ppc::op::psq_stu<Ram>(c, base(), 1, 7, 1, 1, 0);
  // Stores at r7 + r4 = kBuf + 1 + 2, so r7 ends at kBuf + 3.
  ppc::op::psq_stux<Ram>(c, base(), 1, 7, 4, 1, 0);
  EXPECT_EQ(c.gpr[7], kBuf + 3);
  EXPECT_EQ(base()[kBuf], 0);  // ps0 was 0 (nothing at kBuf + 6)
}

struct Pair {
  double ps0, ps1;
};

// Each want is worked out from A {2, 3}, C {4, 5} and B {1, -15}. For ps_madd ps1, 3 * 5 + -15 =
// 0; for ps_madds0 ps1, 3 * 4 - 15 = -3.
TEST(PairedArithmetic, BothHalvesFollowTheDocumentedOperands) {
  using Op3 = void (*)(Context&, int, int, int, int);
  using Op4 = void (*)(Context&, int, int, int, int, int);
  // f1 = A {2, 3}, f2 = C {4, 5}, f3 = B {1, -15}; frD is f10.
  const Pair a{2, 3}, cc{4, 5}, b{1, -15};
  struct Row {
    const char* name;
    Op4 fn4;
    Op3 fn3;  // A-form with two sources: (frD, frA, frB or frC)
    Pair want;
  } rows[] = {
      {"ps_madd: A*C + B", ppc::op::ps_madd, nullptr, {9, 0}},
      {"ps_msub: A*C - B", ppc::op::ps_msub, nullptr, {7, 30}},
      {"ps_nmadd: -(A*C + B); -(0) is -0", ppc::op::ps_nmadd, nullptr, {-9, -0.0}},
      {"ps_nmsub: -(A*C - B)", ppc::op::ps_nmsub, nullptr, {-7, -30}},
      {"ps_madds0: A * C.ps0 + B", ppc::op::ps_madds0, nullptr, {9, -3}},
      {"ps_madds1: A * C.ps1 + B", ppc::op::ps_madds1, nullptr, {11, 0}},
      {"ps_sum0: {A.ps0 + B.ps1, C.ps1}", ppc::op::ps_sum0, nullptr, {-13, 5}},
      {"ps_sum1: {C.ps0, A.ps0 + B.ps1}", ppc::op::ps_sum1, nullptr, {4, -13}},
      {"ps_sel: A >= 0 ? C : B", ppc::op::ps_sel, nullptr, {4, 5}},
      {"ps_add: A + B", nullptr, ppc::op::ps_add, {3, -12}},
      {"ps_sub: A - B", nullptr, ppc::op::ps_sub, {1, 18}},
      {"ps_div: A / B", nullptr, ppc::op::ps_div, {2, -0.2f}},
      {"ps_mul: A * C", nullptr, ppc::op::ps_mul, {8, 15}},
      {"ps_muls0: A * C.ps0", nullptr, ppc::op::ps_muls0, {8, 12}},
      {"ps_muls1: A * C.ps1", nullptr, ppc::op::ps_muls1, {10, 15}},
      {"ps_merge00: {A.ps0, B.ps0}", nullptr, ppc::op::ps_merge00, {2, 1}},
      {"ps_merge01: {A.ps0, B.ps1}", nullptr, ppc::op::ps_merge01, {2, -15}},
      {"ps_merge10: {A.ps1, B.ps0}", nullptr, ppc::op::ps_merge10, {3, 1}},
      {"ps_merge11: {A.ps1, B.ps1}", nullptr, ppc::op::ps_merge11, {3, -15}},
  };
  for (const Row& r : rows) {
    Context c;
    c.fpr[1] = {a.ps0, a.ps1};
    c.fpr[2] = {cc.ps0, cc.ps1};
    c.fpr[3] = {b.ps0, b.ps1};
    // The four-source form is called as (frD, frA, frC, frB), matching f2 = C and f3 = B.
    if (r.fn4) r.fn4(c, 10, 1, 2, 3, 0);
    else if (std::string(r.name).find("mul") != std::string::npos) r.fn3(c, 10, 1, 2, 0);
    else r.fn3(c, 10, 1, 3, 0);
    // Bits are compared so that -0 and +0 count as different, which the ps_nmadd row relies on.
    EXPECT_EQ(ppc::bits_of(c.fpr[10].ps0), ppc::bits_of(r.want.ps0)) << r.name;
    EXPECT_EQ(ppc::bits_of(c.fpr[10].ps1), ppc::bits_of(r.want.ps1)) << r.name;
  }
}

TEST(PairedArithmetic, ResultsAreRoundedToSinglePrecision) {
  Context c;
  c.fpr[1] = {1.0, 1.0};
  // ps1 is 2^-24, half an ulp of 1.0f, for the tie below.
  c.fpr[2] = {3.0, 0x1p-24};
  ppc::op::ps_div(c, 3, 1, 2, 0);
  // ps0 is 1 / 3.
  EXPECT_EQ(c.fpr[3].ps0, static_cast<double>(1.0f / 3.0f));  // not the double 1/3
  ppc::op::ps_add(c, 3, 1, 2, 0);
  EXPECT_EQ(c.fpr[3].ps1, 1.0);  // 1 + 2^-24 is a tie and rounds to even
  // Single-precision scalar results fill both halves, as lfs does.
  c.fpr[4] = {0.0, 99.0};
  // 1 + 3 = 4 from the ps0 halves.
  ppc::op::fadds(c, 4, 1, 2, 0);
  EXPECT_EQ(c.fpr[4].ps0, 4.0);
  EXPECT_EQ(c.fpr[4].ps1, 4.0);
  // 3 + 3 goes to ps0 only.
  ppc::op::fadd(c, 4, 2, 2, 0);  // double precision leaves ps1 alone
  EXPECT_EQ(c.fpr[4].ps1, 4.0);
}

TEST(PairedArithmetic, MovesAndComparesUseEachHalf) {
  Context c;
  c.fpr[1] = {-0.0, 2.0};
  // Negating -0.0 gives +0, whose bits are all zero.
  ppc::op::ps_neg(c, 2, 1, 0);
  EXPECT_EQ(ppc::bits_of(c.fpr[2].ps0), 0ull);
  EXPECT_EQ(c.fpr[2].ps1, -2.0);
  ppc::op::ps_abs(c, 2, 1, 0);
  EXPECT_EQ(c.fpr[2].ps1, 2.0);
  EXPECT_EQ(ppc::bits_of(c.fpr[2].ps0), 0ull);
  // nabs of +0 gives -0 in ps0, which the ps_mr check below reads back.
  ppc::op::ps_nabs(c, 2, 1, 0);
  EXPECT_EQ(c.fpr[2].ps1, -2.0);
  ppc::op::ps_mr(c, 3, 2, 0);
  EXPECT_EQ(ppc::bits_of(c.fpr[3].ps0), 0x8000000000000000ull);

  c.fpr[5] = {1.0, std::nan("")};
  c.fpr[6] = {2.0, 0.0};
  // ps0 halves: 1 < 2 gives LT in CR field 2.
  ppc::op::ps_cmpu0(c, 2, 5, 6);
  EXPECT_EQ(c.cr[2], ppc::kCrLt);
  // The ps1 halves compare a NaN with 0, which is unordered; the expected value is kCrSo, the
  // field's unordered bit.
  ppc::op::ps_cmpu1(c, 3, 5, 6);
  EXPECT_EQ(c.cr[3], ppc::kCrSo);  // unordered
  // The FPSCR is synced before its bits are read.
  ppc::sync_fpscr(c);
  EXPECT_EQ(c.fpscr & ppc::fpscr::kVXVC, 0u);
  ppc::op::ps_cmpo1(c, 4, 5, 6);
  EXPECT_EQ(c.cr[4], ppc::kCrSo);
  ppc::sync_fpscr(c);
  EXPECT_NE(c.fpscr & ppc::fpscr::kVXVC, 0u);  // the ordered compare flags a NaN
}

// The processor's estimates are documented to 1/4096 of the true value; the runtime's
// must be at least as close, and exact in the special cases.
TEST(Estimates, WithinTheDocumentedAccuracy) {
  // The accuracy is checked as a relative error, |estimate * x - 1| <= 1/4096. The values include
  // a denormal-free small (1e-30), a large (2^100) and a negative input.
  for (double x : {1.0, 3.0, 0.1, 1e-30, 12345.678, -7.0, 0x1p100, 1e30, 0.7}) {
    Context c;
    c.fpr[1] = {x, -x};
    ppc::op::fres(c, 2, 1, 0);
    EXPECT_LE(std::fabs(c.fpr[2].ps0 * x - 1.0), 1.0 / 4096) << "fres " << x;
    ppc::op::ps_res(c, 3, 1, 0);
    EXPECT_LE(std::fabs(c.fpr[3].ps0 * x - 1.0), 1.0 / 4096) << "ps_res " << x;
    // ps1 holds -x, so the second half is checked against -x.
    EXPECT_LE(std::fabs(c.fpr[3].ps1 * -x - 1.0), 1.0 / 4096) << "ps_res " << -x;
    const double m = std::fabs(x);
    // The square-root estimates take |x|, so negative inputs are not tested here.
    c.fpr[1] = {m, m};
    ppc::op::frsqrte(c, 4, 1, 0);
    EXPECT_LE(std::fabs(c.fpr[4].ps0 * std::sqrt(m) - 1.0), 1.0 / 4096) << "frsqrte " << m;
    ppc::op::ps_rsqrte(c, 5, 1, 0);
    EXPECT_LE(std::fabs(c.fpr[5].ps1 * std::sqrt(m) - 1.0), 1.0 / 4096) << "ps_rsqrte " << m;
  }
  // Exact results: ±0 gives ±infinity for both estimates, +infinity gives +0, and -1 gives exactly
  // -1 from fres.
  struct Special {
    double x;
    u64 res, rsqrte;
  } specials[] = {
      {0.0, ppc::bits_of(kInf), ppc::bits_of(kInf)},
      {-0.0, ppc::bits_of(-kInf), ppc::bits_of(-kInf)},
      {kInf, 0, 0},
      {-1.0, ppc::bits_of(-1.0), 0x7FF8000000000000ull},  // 1/sqrt of a negative: the default NaN
  };
  for (const Special& s : specials) {
    Context c;
    // Only ps0 is set; fres and frsqrte are checked on ps0 alone.
    c.fpr[1].ps0 = s.x;
    ppc::op::fres(c, 2, 1, 0);
    ppc::op::frsqrte(c, 3, 1, 0);
    EXPECT_EQ(ppc::bits_of(c.fpr[2].ps0), s.res) << s.x;
    EXPECT_EQ(ppc::bits_of(c.fpr[3].ps0), s.rsqrte) << s.x;
  }
}

}  // namespace
