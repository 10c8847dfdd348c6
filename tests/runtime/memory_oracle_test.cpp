// Loads and stores against qemu-ppc: every width with its update and indexed forms,
// byte-reversed, multiple and string forms, the reservation pair, dcbz and the
// floating-point loads and stores with their single<->double conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "oracle.h"

namespace {

using oracle::Case;
using oracle::Cases;
using ppc::Context;
using ppc::u32;
using ppc::u64;
using ppc::u8;
using Ram = ppc::Mem::Ram;

// A case whose memory window holds a byte pattern with both high and low bytes; r4
// points `offset` bytes into the window, r3 and r5..r8 hold the given values.
Case at(const Cases& cases, std::string text, std::function<void(Context&, u8*)> run, u32 offset, u32 r5 = 0,
        u32 xer = 0) {
  Case c;
  c.text = std::move(text);
  c.run = std::move(run);
  // The pattern steps by 37 per byte, so neighbouring bytes differ and a load that is off by one
  // byte or uses the wrong order gives another value.
  for (u32 i = 0; i < oracle::kMemSize; ++i) c.memory[i] = static_cast<u8>(i * 37u + 0x8Bu);
  c.gpr[0] = 0x89ABCDEFu;
  // gpr[1] stands for r4, the base address, here offset bytes into the window; gpr[2], r5, takes
  // the index or second operand.
  c.gpr[1] = cases.mem_address() + offset;
  c.gpr[2] = r5;
  c.gpr[3] = 0x01234567u;
  c.gpr[4] = 0xFEDCBA98u;
  c.gpr[5] = 0x7F00FF80u;
  c.xer = xer;
  c.cr = 0x33333333u;
  return c;
}

// Stores big-endian, most significant byte first; for example, 0x7FF00000 at 24 puts 7F F0 00 00
// in bytes 24 to 27.
void put_word(Case& c, u32 offset, u32 w) {
  for (int i = 0; i < 4; ++i) c.memory[offset + i] = static_cast<u8>(w >> (24 - 8 * i));
}

void expect_agrees(const Cases& cases) {
  const std::string report = cases.check();
  EXPECT_TRUE(report.empty()) << report;
}

using MemOp = void (*)(Context&, u8*, int, int, int);

TEST(MemoryOracle, IntegerLoadsAndStores) {
  Cases cases;
  const std::pair<std::string, MemOp> loads[] = {
      {"lwz", ppc::op::lwz<Ram>}, {"lwzu", ppc::op::lwzu<Ram>}, {"lhz", ppc::op::lhz<Ram>}, {"lhzu", ppc::op::lhzu<Ram>},
      {"lha", ppc::op::lha<Ram>}, {"lhau", ppc::op::lhau<Ram>}, {"lbz", ppc::op::lbz<Ram>}, {"lbzu", ppc::op::lbzu<Ram>},
      {"stw", ppc::op::stw<Ram>}, {"stwu", ppc::op::stwu<Ram>}, {"sth", ppc::op::sth<Ram>}, {"sthu", ppc::op::sthu<Ram>},
      {"stb", ppc::op::stb<Ram>}, {"stbu", ppc::op::stbu<Ram>}};
  for (const auto& [name, fn] : loads)
    for (int d : {0, 6, 1, -8}) {
      MemOp f = fn;
      cases.add(at(cases, name + " 3," + std::to_string(d) + "(4)", [f, d](Context& c, u8* b) { f(c, b, 3, 4, d); }, 40));
    }
  const std::pair<std::string, MemOp> indexed[] = {
      {"lwzx", ppc::op::lwzx<Ram>},   {"lwzux", ppc::op::lwzux<Ram>}, {"lhzx", ppc::op::lhzx<Ram>},
      {"lhzux", ppc::op::lhzux<Ram>}, {"lhax", ppc::op::lhax<Ram>},   {"lhaux", ppc::op::lhaux<Ram>},
      {"lbzx", ppc::op::lbzx<Ram>},   {"lbzux", ppc::op::lbzux<Ram>}, {"stwx", ppc::op::stwx<Ram>},
      {"stwux", ppc::op::stwux<Ram>}, {"sthx", ppc::op::sthx<Ram>},   {"sthux", ppc::op::sthux<Ram>},
      {"stbx", ppc::op::stbx<Ram>},   {"stbux", ppc::op::stbux<Ram>}, {"lwbrx", ppc::op::lwbrx<Ram>},
      {"lhbrx", ppc::op::lhbrx<Ram>}, {"stwbrx", ppc::op::stwbrx<Ram>}, {"sthbrx", ppc::op::sthbrx<Ram>}};
  for (const auto& [name, fn] : indexed)
    for (u32 index : {0u, 10u, 0xFFFFFFF8u}) {
      MemOp f = fn;
      cases.add(at(cases, name + " 3,4,5", [f](Context& c, u8* b) { f(c, b, 3, 4, 5); }, 40, index));
      // Only names with no 'u', the forms without update, get an rA = 0 case. The address is then
      // r5 alone, set to window+36+index; for example, index 10 gives window+46.
      if (name.find('u') == std::string::npos || name.find("bzx") != std::string::npos)  // rA = 0: address in rB
        cases.add(at(cases, name + " 3,0,5", [f](Context& c, u8* b) { f(c, b, 3, 0, 5); }, 0, cases.mem_address() + 36 + index));
    }
  expect_agrees(cases);
}

TEST(MemoryOracle, MultipleStringReservationAndBlockZero) {
  Cases cases;
  // lmw/stmw r5..r31 (r11..r31 hold 0, r9 the record address, r10 the XER input).
  cases.add(at(cases, "lmw 5,4(4)", [](Context& c, u8* b) { ppc::op::lmw<Ram>(c, b, 5, 4, 4); }, 0));
  // With r4 at window+16, the displacement -8 loads r8 upward from window+8.
  cases.add(at(cases, "lmw 8,-8(4)", [](Context& c, u8* b) { ppc::op::lmw<Ram>(c, b, 8, 4, -8); }, 16));
  cases.add(at(cases, "stmw 5,8(4)", [](Context& c, u8* b) { ppc::op::stmw<Ram>(c, b, 5, 4, 8); }, 0));
  // stmw from r3 also stores r4, which holds the base address, so its value ends up in memory.
  cases.add(at(cases, "stmw 3,0(4)", [](Context& c, u8* b) { ppc::op::stmw<Ram>(c, b, 3, 4, 0); }, 4));
  // String forms: byte counts that end inside a register, on a boundary, and 32 (nb 0).
  for (int nb : {1, 3, 4, 5, 7, 8, 13, 0}) {
    cases.add(at(cases, "lswi 5,4," + std::to_string(nb),
                 [nb](Context& c, u8* b) { ppc::op::lswi<Ram>(c, b, 5, 4, nb); }, 1));
    cases.add(at(cases, "stswi 5,4," + std::to_string(nb),
                 [nb](Context& c, u8* b) { ppc::op::stswi<Ram>(c, b, 5, 4, nb); }, 3));
  }
  for (u32 count : {0u, 1u, 6u, 8u, 15u, 16u}) {
    // lswx takes its byte count from XER's low bits. r3 is the rB operand, so the string starts at
    // window+2+3 for the load and window+2+5 for the store.
    cases.add(at(cases, "lswx 5,4,3", [](Context& c, u8* b) { ppc::op::lswx<Ram>(c, b, 5, 4, 3); }, 2, 0, count));
    cases.back().gpr[0] = 3;
    cases.add(at(cases, "stswx 5,4,3", [](Context& c, u8* b) { ppc::op::stswx<Ram>(c, b, 5, 4, 3); }, 2, 0, count));
    cases.back().gpr[0] = 5;
  }
  // Reservation: a store to the reserved address succeeds, one elsewhere fails; the
  // second stwcx. finds the reservation gone.
  for (u32 xer : {0u, 0x80000000u}) {
    cases.add(at(cases, "lwarx 5,0,4\n  stwcx. 6,0,4",
                 [](Context& c, u8* b) {
                   ppc::op::lwarx<Ram>(c, b, 5, 0, 4);
                   ppc::op::stwcx_rc<Ram>(c, b, 6, 0, 4);
                 },
                 8, 0, xer));
    cases.add(at(cases, "lwarx 5,0,4\n  stwcx. 6,4,7",
                 [](Context& c, u8* b) {
                   ppc::op::lwarx<Ram>(c, b, 5, 0, 4);
                   ppc::op::stwcx_rc<Ram>(c, b, 6, 4, 7);
                 },
                 8, 0, xer));
    // r7 is 8, so stwcx. 6,4,7 stores to window+16 while the reservation holds window+8, and it
    // must fail with CR0 EQ clear.
    cases.back().gpr[4] = 8;
    cases.add(at(cases, "lwarx 5,0,4\n  stwcx. 6,0,4\n  stwcx. 3,0,4",
                 [](Context& c, u8* b) {
                   ppc::op::lwarx<Ram>(c, b, 5, 0, 4);
                   ppc::op::stwcx_rc<Ram>(c, b, 6, 0, 4);
                   ppc::op::stwcx_rc<Ram>(c, b, 3, 0, 4);
                 },
                 8, 0, xer));
  }
  // dcbz clears the 32-byte block that holds the address.
  cases.add(at(cases, "dcbz 0,4", [](Context& c, u8* b) { ppc::op::dcbz<Ram>(c, b, 0, 4); }, 37));
  // r4 + r5 = window+64 + 0xFFFFFFFF wraps to window+63, so the block cleared is window+32..63,
  // not the one at 64.
  cases.add(at(cases, "dcbz 4,5", [](Context& c, u8* b) { ppc::op::dcbz<Ram>(c, b, 4, 5); }, 64, 0xFFFFFFFFu));
  expect_agrees(cases);
}

TEST(MemoryOracle, FloatLoadsAndStores) {
  Cases cases;
  // Single-precision words: normal, SNaN, QNaN with payload, denormals, -0, Inf, max.
  const u32 singles[] = {0x3FC00000u, 0x7F800001u, 0xFFC12345u, 0x00000001u, 0x807FFFFFu,
                         0x80000000u, 0x7F800000u, 0x7F7FFFFFu, 0x00800000u};
  for (u32 w : singles) {
    const std::pair<std::string, MemOp> loads[] = {{"lfs", ppc::op::lfs<Ram>}, {"lfsu", ppc::op::lfsu<Ram>}};
    for (const auto& [name, fn] : loads) {
      MemOp f = fn;
      Case c = at(cases, name + " 2,8(4)", [f](Context& x, u8* b) { f(x, b, 2, 4, 8); }, 16);
      // With r4 at window+16 and displacement 8, the word at window+24 is the one loaded and
      // converted to double. The x forms reach it through r5 = 8.
      put_word(c, 24, w);
      cases.add(c);
    }
    Case x = at(cases, "lfsx 2,4,5", [](Context& c, u8* b) { ppc::op::lfsx<Ram>(c, b, 2, 4, 5); }, 16, 8);
    put_word(x, 24, w);
    cases.add(x);
    Case ux = at(cases, "lfsux 2,4,5", [](Context& c, u8* b) { ppc::op::lfsux<Ram>(c, b, 2, 4, 5); }, 16, 8);
    put_word(ux, 24, w);
    cases.add(ux);
  }
  const std::pair<std::string, MemOp> dloads[] = {{"lfd", ppc::op::lfd<Ram>}, {"lfdu", ppc::op::lfdu<Ram>}};
  for (const auto& [name, fn] : dloads) {
    MemOp f = fn;
    Case c = at(cases, name + " 3,8(4)", [f](Context& x, u8* b) { f(x, b, 3, 4, 8); }, 16);
    put_word(c, 24, 0x7FF00000u);
    // This pair of words forms the double 0x7FF0000000000001, a signalling NaN.
    put_word(c, 28, 0x00000001u);  // a signalling NaN stays as it is
    cases.add(c);
  }
  // r5 = 16 addresses window+32, so these loads read eight bytes of the fill pattern as a double.
  cases.add(at(cases, "lfdx 3,4,5", [](Context& c, u8* b) { ppc::op::lfdx<Ram>(c, b, 3, 4, 5); }, 16, 16));
  cases.add(at(cases, "lfdux 3,4,5", [](Context& c, u8* b) { ppc::op::lfdux<Ram>(c, b, 3, 4, 5); }, 16, 16));

  // Stores of doubles: in single range (truncated, not rounded), in the single denormal
  // range, below it, above it, NaNs with payloads, -0, Inf.
  const u64 doubles[] = {oracle::bits(1.0 / 3.0),  oracle::bits(-2.5),     oracle::bits(1e-40),
                         oracle::bits(-1e-45),      oracle::bits(1e-50),    oracle::bits(1e300),
                         0x7FF0000000000001ull,     0xFFF8123456789ABCull,  0x8000000000000000ull,
                         0x7FF0000000000000ull,     0x36A0000000000000ull /* 2^-149 */,
                         0x3690000000000000ull /* 2^-150 */, 0x000FFFFFFFFFFFFFull};
  using FMemOp = void (*)(Context&, u8*, int, int, int);
  const std::pair<std::string, FMemOp> stores[] = {{"stfs", ppc::op::stfs<Ram>}, {"stfsu", ppc::op::stfsu<Ram>},
                                                   {"stfd", ppc::op::stfd<Ram>}, {"stfdu", ppc::op::stfdu<Ram>}};
  for (u64 d : doubles) {
    for (const auto& [name, fn] : stores) {
      FMemOp f = fn;
      Case c = at(cases, name + " 1,8(4)", [f](Context& x, u8* b) { f(x, b, 1, 4, 8); }, 16);
      // The value being stored is set as raw bits in fpr[0], so NaN payloads and -0 reach the
      // store unchanged.
      c.fpr[0] = d;
      cases.add(c);
    }
    const std::pair<std::string, FMemOp> xstores[] = {{"stfsx", ppc::op::stfsx<Ram>},
                                                      {"stfsux", ppc::op::stfsux<Ram>},
                                                      {"stfdx", ppc::op::stfdx<Ram>},
                                                      {"stfdux", ppc::op::stfdux<Ram>},
                                                      {"stfiwx", ppc::op::stfiwx<Ram>}};
    for (const auto& [name, fn] : xstores) {
      FMemOp f = fn;
      // r5 = 12 puts the store at window+28. stfiwx writes the low 32 bits of the register's raw
      // bits, with no conversion.
      Case c = at(cases, name + " 1,4,5", [f](Context& x, u8* b) { f(x, b, 1, 4, 5); }, 16, 12);
      c.fpr[0] = d;
      cases.add(c);
    }
  }
  expect_agrees(cases);
}

}  // namespace
