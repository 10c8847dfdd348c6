// Integer instructions against qemu-ppc: arithmetic with carries and overflow,
// logic, shifts and rotates, compares and condition-register logic, multiply and
// divide. Each table runs every form (o, ., o.) over pairs of awkward values.
#include <gtest/gtest.h>

#include "oracle.h"

namespace {

using oracle::Case;
using oracle::Cases;
using ppc::Context;
using ppc::u32;
using ppc::u8;

// Values sit at the sign and carry boundaries: 0x7FFFFFFF+1 overflows, 0xFFFFFFFF+1 carries, and
// 0xFFFF8000 is a sign-extended 16-bit minimum.
const u32 kValues[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x12345678u, 0xFFFF8000u, 2u};
// XER inputs: nothing, CA, SO with CA.
const u32 kXers[] = {0u, 0x20000000u, 0xA0000000u};

// Builds the mnemonic for one OE/Rc pair; for example, form("add", 1, 1) gives "addo.".
std::string form(const std::string& mnemonic, int oe, int rc) {
  return mnemonic + (oe ? "o" : "") + (rc ? "." : "");
}

// gpr[1] and gpr[2] take the r4 and r5 operands. gpr[0] starts as 0xDEADBEEF so a missing write to
// the destination shows up. The CR default has a different nibble in each field, so a write to the
// wrong field is visible.
Case make(std::string text, std::function<void(Context&, u8*)> run, u32 r4, u32 r5, u32 xer, u32 cr = 0x12345678u) {
  Case c;
  c.text = std::move(text);
  c.run = std::move(run);
  c.gpr[0] = 0xDEADBEEFu;
  c.gpr[1] = r4;
  c.gpr[2] = r5;
  c.xer = xer;
  c.cr = cr;
  return c;
}

// The report from check() is empty when every case agreed; otherwise it is printed with the
// failure.
void expect_agrees(const Cases& cases) {
  const std::string report = cases.check();
  EXPECT_TRUE(report.empty()) << report;
}

using Xo3 = void (*)(Context&, int, int, int, int, int);
using Xo2 = void (*)(Context&, int, int, int, int);
using Imm = void (*)(Context&, int, int, int);

// The register forms are crossed with OE, Rc and each XER input. This covers carry-in for adde,
// addme and addze, and a set SO that a later overflow must keep.
TEST(IntegerOracle, ArithmeticCarriesAndOverflow) {
  const std::pair<const char*, Xo3> two[] = {
      {"add", ppc::op::add}, {"addc", ppc::op::addc}, {"adde", ppc::op::adde},
      {"subf", ppc::op::subf}, {"subfc", ppc::op::subfc}, {"subfe", ppc::op::subfe}};
  const std::pair<const char*, Xo2> one[] = {{"neg", ppc::op::neg},       {"addme", ppc::op::addme},
                                             {"addze", ppc::op::addze},   {"subfme", ppc::op::subfme},
                                             {"subfze", ppc::op::subfze}};
  Cases cases;
  for (int oe = 0; oe < 2; ++oe)
    for (int rc = 0; rc < 2; ++rc)
      for (u32 xer : kXers)
        for (u32 a : kValues) {
          // The one-operand forms read only r4, so they run once per value of a rather than over
          // every pair.
          for (const auto& [name, op_fn] : one)
            cases.add(make(form(name, oe, rc) + " 3,4", [fn = op_fn, oe, rc](Context& c, u8*) { fn(c, 3, 4, oe, rc); }, a, 0,
                           xer));
          for (u32 b : kValues)
            for (const auto& [name, op_fn] : two)
              cases.add(make(form(name, oe, rc) + " 3,4,5",
                             [fn = op_fn, oe, rc](Context& c, u8*) { fn(c, 3, 4, 5, oe, rc); }, a, b, xer));
        }
  // Immediate forms, including rA = 0 (the literal zero for addi and addis).
  const std::pair<const char*, Imm> imm[] = {{"addi", ppc::op::addi},   {"addis", ppc::op::addis},
                                             {"addic", ppc::op::addic}, {"addic.", ppc::op::addic_rc},
                                             {"subfic", ppc::op::subfic}, {"mulli", ppc::op::mulli}};
  // The immediates include 0, both signed 16-bit limits (32767 and -32768) and -1, which
  // sign-extends to 0xFFFFFFFF.
  for (int simm : {0, 1, -1, 32767, -32768, 0x1234})
    for (u32 xer : kXers)
      for (u32 a : kValues)
        for (const auto& [name, op_fn] : imm) {
          cases.add(make(std::string(name) + " 3,4," + std::to_string(simm),
                         [fn = op_fn, simm](Context& c, u8*) { fn(c, 3, 4, simm); }, a, 0, xer));
          // Picks addi and addis: in "addic" and "addic." name[3] is 'c', and subfic and mulli do
          // not start with 'a'. For these two, rA = 0 means the value 0, not r0.
          if (name[3] != 'c' && name[0] == 'a')  // addi, addis with rA = 0
            cases.add(make(std::string(name) + " 3,0," + std::to_string(simm),
                           [fn = op_fn, simm](Context& c, u8*) { fn(c, 3, 0, simm); }, a, 0, xer));
        }
  expect_agrees(cases);
}

TEST(IntegerOracle, MultiplyAndDivide) {
  Cases cases;
  // 7, 3 and 0xFFFFFFF9 (-7) give divisions that are not exact with mixed signs, so the direction
  // the quotient truncates in is compared.
  const u32 values[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x12345678u, 0xFFFF8000u, 7u, 0xFFFFFFF9u, 3u};
  // XER starts with either nothing or SO set, so the overflow forms must keep a set SO as well as
  // set it.
  for (int oe = 0; oe < 2; ++oe)
    for (int rc = 0; rc < 2; ++rc)
      for (u32 xer : {0u, 0x80000000u})
        for (u32 a : values)
          for (u32 b : values) {
            cases.add(make(form("mullw", oe, rc) + " 3,4,5", [oe, rc](Context& c, u8*) { ppc::op::mullw(c, 3, 4, 5, oe, rc); },
                           a, b, xer));
            // The quotient (and so CR0's LT/GT/EQ) is undefined for a zero divisor and
            // for 0x80000000 / -1: only XER is compared there.
            const bool bad_signed = b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu);
            Case dw = make(form("divw", oe, rc) + " 3,4,5",
                           [oe, rc](Context& c, u8*) { ppc::op::divw(c, 3, 4, 5, oe, rc); }, a, b, xer);
            if (bad_signed) {
              // 0x3E clears bit 0 of the mask, leaving r3 (gpr[0]) out of the check. 0x1FFFFFFF
              // clears the top three bits, CR0's LT, GT and EQ, while its SO bit is still
              // compared.
              dw.compare.gpr_mask = 0x3E;
              dw.compare.cr_mask = 0x1FFFFFFFu;
            }
            cases.add(dw);
            Case du = make(form("divwu", oe, rc) + " 3,4,5",
                           [oe, rc](Context& c, u8*) { ppc::op::divwu(c, 3, 4, 5, oe, rc); }, a, b, xer);
            // An unsigned division can only be undefined for a zero divisor, so 0x80000000 /
            // 0xFFFFFFFF is fully compared here.
            if (b == 0) {
              du.compare.gpr_mask = 0x3E;
              du.compare.cr_mask = 0x1FFFFFFFu;
            }
            cases.add(du);
            // mulhw and mulhwu have no OE form, so they are added once per Rc value and not
            // repeated for oe = 1.
            if (oe == 0) {
              cases.add(make(form("mulhw", 0, rc) + " 3,4,5", [rc](Context& c, u8*) { ppc::op::mulhw(c, 3, 4, 5, rc); },
                             a, b, xer));
              cases.add(make(form("mulhwu", 0, rc) + " 3,4,5",
                             [rc](Context& c, u8*) { ppc::op::mulhwu(c, 3, 4, 5, rc); }, a, b, xer));
            }
          }
  expect_agrees(cases);
}

using Logical = void (*)(Context&, int, int, int, int);

TEST(IntegerOracle, LogicShiftsAndRotates) {
  Cases cases;
  const std::pair<const char*, Logical> logical[] = {
      {"and", ppc::op::and_}, {"andc", ppc::op::andc}, {"or", ppc::op::or_},   {"orc", ppc::op::orc},
      {"xor", ppc::op::xor_}, {"nand", ppc::op::nand}, {"nor", ppc::op::nor},  {"eqv", ppc::op::eqv},
      {"slw", ppc::op::slw},  {"srw", ppc::op::srw},   {"sraw", ppc::op::sraw}};
  // Shift amounts of 32 and above test the bit that clears the result or fills it with the sign.
  // 63 and 64 check that only the low six bits count, and 0x12345678 has low six bits of 56.
  const u32 shifts[] = {0u, 1u, 4u, 31u, 32u, 33u, 63u, 64u, 0xFFFFFFFFu, 0x12345678u};
  for (int rc = 0; rc < 2; ++rc)
    for (u32 xer : kXers)
      for (u32 s : kValues) {
        for (u32 b : shifts)
          for (const auto& [name, op_fn] : logical)
            cases.add(make(form(name, 0, rc) + " 3,4,5", [fn = op_fn, rc](Context& c, u8*) { fn(c, 3, 4, 5, rc); }, s, b, xer));
        // srawi sets CA only when a negative value loses one bits, so shifts of 0 and 31 on
        // 0x80000001-like inputs matter; with sh = 0 it must clear CA.
        for (int sh : {0, 1, 5, 31})
          cases.add(make(form("srawi", 0, rc) + " 3,4," + std::to_string(sh),
                         [sh, rc](Context& c, u8*) { ppc::op::srawi(c, 3, 4, sh, rc); }, s, 0, xer));
        cases.add(make(form("cntlzw", 0, rc) + " 3,4", [rc](Context& c, u8*) { ppc::op::cntlzw(c, 3, 4, rc); }, s, 0, xer));
        cases.add(make(form("extsb", 0, rc) + " 3,4", [rc](Context& c, u8*) { ppc::op::extsb(c, 3, 4, rc); }, s, 0, xer));
        cases.add(make(form("extsh", 0, rc) + " 3,4", [rc](Context& c, u8*) { ppc::op::extsh(c, 3, 4, rc); }, s, 0, xer));
        // Rotates: masks inside the word, the full word and wrapped masks (mb > me).
        const int rot[][3] = {{0, 0, 31}, {8, 0, 23}, {31, 1, 31}, {16, 16, 15}, {5, 28, 3}, {1, 31, 31}, {24, 8, 7}};
        for (const auto& r : rot) {
          const int sh = r[0], mb = r[1], me = r[2];
          const std::string ops = std::to_string(sh) + "," + std::to_string(mb) + "," + std::to_string(me);
          cases.add(make(form("rlwinm", 0, rc) + " 3,4," + ops,
                         [=](Context& c, u8*) { ppc::op::rlwinm(c, 3, 4, sh, mb, me, rc); }, s, 0, xer));
          // rlwimi inserts into rA: r3 starts with another value.
          Case ins = make(form("rlwimi", 0, rc) + " 3,4," + ops,
                          [=](Context& c, u8*) { ppc::op::rlwimi(c, 3, 4, sh, mb, me, rc); }, s, 0, xer);
          // r3 starts non-zero because rlwimi keeps the bits of rA outside the mask.
          ins.gpr[0] = 0xA5A5C3C3u;
          cases.add(ins);
          // For rlwnm, rB = 33 rotates by 1, since only the low five bits are used; 0 and 7 give
          // no rotation and a plain one.
          for (u32 b : {0u, 7u, 33u})
            cases.add(make(form("rlwnm", 0, rc) + " 3,4,5," + std::to_string(mb) + "," + std::to_string(me),
                           [=](Context& c, u8*) { ppc::op::rlwnm(c, 3, 4, 5, mb, me, rc); }, s, b, xer));
        }
      }
  using Uimm = void (*)(Context&, int, int, int);
  const std::pair<const char*, Uimm> uimm[] = {{"ori", ppc::op::ori},   {"oris", ppc::op::oris},
                                               {"xori", ppc::op::xori}, {"xoris", ppc::op::xoris},
                                               {"andi.", ppc::op::andi_rc}, {"andis.", ppc::op::andis_rc}};
  // XER has SO set, so andi. and andis. must copy it into CR0. The other four leave CR untouched,
  // which the CR default shows.
  for (int u : {0, 1, 0x8000, 0xFFFF, 0x1234})
    for (u32 s : kValues)
      for (const auto& [name, op_fn] : uimm)
        cases.add(make(std::string(name) + " 3,4," + std::to_string(u), [fn = op_fn, u](Context& c, u8*) { fn(c, 3, 4, u); }, s,
                       0, 0x80000000u));
  expect_agrees(cases);
}

using CrLogic = void (*)(Context&, int, int, int);

TEST(IntegerOracle, ComparesAndConditionRegister) {
  Cases cases;
  // SO is copied into the SO bit of the target CR field, so each compare runs with SO clear and
  // set.
  for (u32 xer : {0u, 0x80000000u})
    for (u32 a : kValues) {
      for (u32 b : kValues) {
        // The compares write to CR fields 3, 6, 0 and 7 to check that only the named field
        // changes.
        cases.add(make("cmpw 3,4,5", [](Context& c, u8*) { ppc::op::cmp(c, 3, 4, 5); }, a, b, xer));
        cases.add(make("cmplw 6,4,5", [](Context& c, u8*) { ppc::op::cmpl(c, 6, 4, 5); }, a, b, xer));
      }
      for (int simm : {0, 1, -1, 32767, -32768})
        cases.add(make("cmpwi 0,4," + std::to_string(simm), [simm](Context& c, u8*) { ppc::op::cmpi(c, 0, 4, simm); }, a,
                       0, xer));
      for (int uimm : {0, 1, 0x8000, 0xFFFF})
        cases.add(make("cmplwi 7,4," + std::to_string(uimm), [uimm](Context& c, u8*) { ppc::op::cmpli(c, 7, 4, uimm); },
                       a, 0, xer));
    }
  const std::pair<const char*, CrLogic> logic[] = {
      {"crand", ppc::op::crand}, {"crandc", ppc::op::crandc}, {"cror", ppc::op::cror},   {"crorc", ppc::op::crorc},
      {"crxor", ppc::op::crxor}, {"crnand", ppc::op::crnand}, {"crnor", ppc::op::crnor}, {"creqv", ppc::op::creqv}};
  // In {d, a, b}, {31, 0, 31} makes the destination also a source, and {5, 5, 5} reads and writes
  // the same bit. The CR inputs give both values for every bit.
  const int triples[][3] = {{0, 1, 2}, {31, 0, 31}, {5, 5, 5}, {12, 27, 3}, {2, 30, 17}};
  for (u32 cr : {0x00000000u, 0xFFFFFFFFu, 0x5A3C0F96u, 0x80000001u})
    for (const auto& [name, op_fn] : logic)
      for (const auto& t : triples) {
        const int d = t[0], a = t[1], b = t[2];
        cases.add(make(std::string(name) + " " + std::to_string(d) + "," + std::to_string(a) + "," + std::to_string(b),
                       [=, fn = op_fn](Context& c, u8*) { fn(c, d, a, b); }, 0, 0, 0, cr));
      }
  for (u32 cr : {0x5A3C0F96u, 0x12345678u}) {
    // mcrf 0,0 copies a field onto itself, so the CR must come back unchanged.
    cases.add(make("mcrf 2,7", [](Context& c, u8*) { ppc::op::mcrf(c, 2, 7); }, 0, 0, 0, cr));
    cases.add(make("mcrf 0,0", [](Context& c, u8*) { ppc::op::mcrf(c, 0, 0); }, 0, 0, 0, cr));
    // mcrxr copies XER's top four bits into CR field 3. 0x40000005 adds low bits outside them,
    // which must not be moved into the CR.
    for (u32 xer : {0u, 0xE0000000u, 0x40000005u})
      cases.add(make("mcrxr 3", [](Context& c, u8*) { ppc::op::mcrxr(c, 3); }, 0, 0, xer, cr));
    cases.add(make("mfcr 3", [](Context& c, u8*) { ppc::op::mfcr(c, 3); }, 0, 0, 0, cr));
    // Each bit of the mtcrf mask selects one of eight CR fields: 0x80 selects field 0 only, 0x01
    // field 7 only, and 0x00 changes nothing.
    for (int crm : {0xFF, 0x80, 0x01, 0x5A, 0x00})
      cases.add(make("mtcrf " + std::to_string(crm) + ",4", [crm](Context& c, u8*) { ppc::op::mtcrf(c, crm, 4); },
                     0xF0E1D2C3u, 0, 0, cr));
  }
  expect_agrees(cases);
}

}  // namespace
