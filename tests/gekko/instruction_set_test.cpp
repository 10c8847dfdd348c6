#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>

#include "assembled_rows.h"
#include "gekko/ops.h"
#include "reference_decode.h"
#include "support/hex.h"

namespace {

using gekko::Op;

using testing_support::hex;

// Every row, assembled by the GNU assembler: the word decodes to the row, each field reads
// back the value written in the line, and encode gives the assembler's word.
TEST(GekkoInstructionSet, EveryRowMatchesTheAssembler) {
  std::vector<uint32_t> words;
  std::string error;
  ASSERT_TRUE(gekko_test::assembled_words(&words, &error)) << error;
  const auto& rows = gekko_test::assembled_rows();
  std::set<Op> covered;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const uint32_t word = words[i];
    const gekko::OpInfo& info = gekko::op_info(row.op);
    SCOPED_TRACE(std::string(row.line) + " = " + hex(word));
    covered.insert(row.op);
    EXPECT_EQ(gekko::decode(word), row.op) << "decodes to " << gekko::op_info(gekko::decode(word)).name;
    EXPECT_EQ(word >> 26, info.primary);
    const auto fields = gekko::sig_fields(info.sig);
    ASSERT_EQ(fields.size(), row.values.size());
    for (size_t f = 0; f < fields.size(); ++f)
      EXPECT_EQ(gekko::field_get(fields[f], word), row.values[f]) << "field " << fields[f].name;
    EXPECT_EQ(hex(gekko::encode(row.op, row.values)), hex(word));
  }
  for (const gekko::OpInfo& info : gekko::all_ops())
    EXPECT_TRUE(covered.count(info.op)) << info.name << " has no assembled line";
}

// Both values of the OE bit decode to an XO row, and the oe field follows the bit.
TEST(GekkoInstructionSet, XoRowsDecodeWithEitherOeBit) {
  std::vector<uint32_t> words;
  std::string error;
  ASSERT_TRUE(gekko_test::assembled_words(&words, &error)) << error;
  const auto& rows = gekko_test::assembled_rows();
  int xo_rows = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const gekko::OpInfo& info = gekko::op_info(rows[i].op);
    if (info.form != gekko::OpForm::XO) continue;
    ++xo_rows;
    const gekko::FieldDesc& oe = gekko::sig_fields(info.sig)[info.sig == gekko::Sig::XO_rD_rA ? 2 : 3];
    ASSERT_EQ(oe.name, "oe");
    for (uint32_t word : {words[i] & ~0x400u, words[i] | 0x400u}) {
      EXPECT_EQ(gekko::decode(word), rows[i].op) << hex(word);
      EXPECT_EQ(gekko::field_get(oe, word), (word >> 10) & 1) << hex(word);
    }
  }
  EXPECT_EQ(xo_rows, 15);  // 14 rows, add twice
}

// decode against the reference decoder on every combination of primary opcode and the low
// eleven bits, under a few patterns of the operand bits between them. (The full 2^32 sweep
// is the gekko_sweep program.)
TEST(GekkoInstructionSet, DecodeAgreesWithTheRowsOnEveryOpcodeField) {
  const gekko_test::ReferenceDecoder reference;
  std::mt19937 random(1234);
  std::vector<uint32_t> middles = {0, 0x03FFF800u};
  for (int i = 0; i < 6; ++i) middles.push_back(random() & 0x03FFF800u);
  int valid = 0;
  for (uint32_t primary = 0; primary < 64; ++primary) {
    for (uint32_t low = 0; low < 2048; ++low) {
      for (uint32_t middle : middles) {
        const uint32_t word = primary << 26 | middle | low;
        int matches = 0;
        const Op expected = reference.decode(word, &matches);
        ASSERT_LE(matches, 1) << hex(word) << " matches several rows";
        ASSERT_EQ(gekko::decode(word), expected) << hex(word);
        valid += expected != Op::invalid;
      }
    }
  }
  EXPECT_GT(valid, 0);
}

TEST(GekkoInstructionSet, Decode) {
  const struct {
    uint32_t word;
    Op op;
  } kCases[] = {
      {0x60000000, Op::ori},      // the canonical no-op
      {0x00000000, Op::invalid},  // primary 0 has no row
      {0x7C0A1A14, Op::add},      // OE clear
      {0x7C0A1E14, Op::add},      // OE set
      {0x7C030096, Op::mulhw},
      {0x7C030496, Op::invalid},  // mulhw has no OE form
      {0x7C030016, Op::mulhwu},
      {0x7C030416, Op::invalid},
      {0x44000000, Op::sc},       // unused bits are not looked at
      {0xFC00002E | 0x7C0, Op::fsel},  // an A-form row whatever bits 6 to 10 hold
      {0x1000002A | 0x7C0, Op::ps_add},
      {0x4C00012C, Op::isync},
      {0xFC000000 | (5u << 1), Op::invalid},  // primary 63, no row at 5
  };
  for (const auto& c : kCases) EXPECT_EQ(gekko::decode(c.word), c.op) << hex(c.word);
}

TEST(GekkoInstructionSet, FieldValues) {
  const auto field = [](Op op, size_t index) { return gekko::sig_fields(gekko::op_info(op).sig)[index]; };
  const struct {
    gekko::FieldDesc desc;
    uint32_t word;
    int64_t value;
  } kCases[] = {
      {field(Op::b, 0), 0x4BFFFFFC, -4},       // li: a branch back by 4
      {field(Op::b, 0), 0x48000007, 4},        // li with AA and LK set
      {field(Op::bc, 2), 0x4200FFF8, -8},      // bd
      {field(Op::mfspr, 1), 0x7C6802A6, 8},    // spr: LR
      {field(Op::mfspr, 1), 0x7C70FAA6, 1008}, // spr: HID0, both halves used
      {field(Op::stwu, 2), 0x9421FFF0, -16},   // d
      {field(Op::ori, 2), 0x6000FFFF, 65535},  // uimm
      {field(Op::psq_l, 2), 0xE0230FFF, -1},   // psq_d: 12-bit signed
      {field(Op::add, 3), 0x7C0A1E14, 1},      // oe
  };
  for (const auto& c : kCases)
    EXPECT_EQ(gekko::field_get(c.desc, c.word), c.value) << c.desc.name << " of " << hex(c.word);
}

TEST(GekkoInstructionSet, Encode) {
  EXPECT_EQ(gekko::encode(Op::addi, {3, 1, -16}), 0x3861FFF0u);
  EXPECT_EQ(gekko::encode(Op::mfspr, {3, 8}), 0x7C6802A6u);
  EXPECT_EQ(gekko::encode(Op::b, {-4, 0, 0}), 0x4BFFFFFCu);
  const std::vector<int64_t> values = {3, 4, 5, 1, 1};
  EXPECT_EQ(gekko::encode(Op::add, values), 0x7C642E15u);  // addo. r3, r4, r5

  const struct {
    Op op;
    std::vector<int64_t> values;
    const char* message;
  } kErrors[] = {
      {Op::addi, {3, 1}, "encode: wrong field count for addi"},
      {Op::addic_rc, {}, "encode: wrong field count for addic."},
      {Op::sc, {0}, "encode: wrong field count for sc"},
      {Op::invalid, {}, "encode: invalid op"},
  };
  for (const auto& e : kErrors) {
    try {
      gekko::encode(e.op, e.values);
      ADD_FAILURE() << "no exception for " << e.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), e.message);
    }
  }
}

TEST(GekkoInstructionSet, GprWrites) {
  const struct {
    const char* what;
    uint32_t word;
    uint32_t mask;
  } kCases[] = {
      {"lmw r29, 0x14(r1): r29 to r31", 0xBBA10014, 0xE0000000},
      {"lmw r0, 0(r1): every register", gekko::encode(Op::lmw, {0, 1, 0}), 0xFFFFFFFF},
      {"stwu r1, -16(r1): rA", 0x9421FFF0, 1u << 1},
      {"lwzu r3, 4(r5): rD and rA", gekko::encode(Op::lwzu, {3, 5, 4}), 1u << 3 | 1u << 5},
      {"lwzux r3, r5, r6: rD and rA", gekko::encode(Op::lwzux, {3, 5, 6}), 1u << 3 | 1u << 5},
      {"lfsu f3, 4(r5): rA only", gekko::encode(Op::lfsu, {3, 5, 4}), 1u << 5},
      {"psq_lux f3, r5, r6, 0, 0: rA only", gekko::encode(Op::psq_lux, {3, 5, 6, 0, 0}), 1u << 5},
      {"stwcx. r3, r4, r5: nothing", gekko::encode(Op::stwcx_rc, {3, 4, 5}), 0},
      {"lswi r3, r4, 8: all", gekko::encode(Op::lswi, {3, 4, 8}), 0xFFFFFFFF},
      {"lswx r3, r4, r5: all", gekko::encode(Op::lswx, {3, 4, 5}), 0xFFFFFFFF},
      {"rlwinm r3, r4, ...: rA", gekko::encode(Op::rlwinm, {3, 4, 2, 0, 29, 0}), 1u << 3},
      {"cmp: nothing", gekko::encode(Op::cmp, {1, 3, 4}), 0},
      {"lwz r3, 8(r1): rD", 0x80610008, 1u << 3},
      {"stw r3, 8(r1): nothing", gekko::encode(Op::stw, {3, 1, 8}), 0},
      {"addi r3, r1, -16: rD", 0x3861FFF0, 1u << 3},
      {"mflr r0: rD", 0x7C0802A6, 1u << 0},
      {"addo. r0, r10, r3: rD", 0x7C0A1E15, 1u << 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(gekko::gpr_writes(c.word, gekko::decode(c.word)), c.mask) << c.what;
  // An Op out of range is the invalid row, which writes nothing.
  EXPECT_EQ(gekko::gpr_writes(0x3861FFF0, static_cast<Op>(500)), 0u);
}

TEST(GekkoInstructionSet, RowsAndLayouts) {
  EXPECT_EQ(gekko::all_ops().size(), 222u);
  EXPECT_EQ(gekko::all_ops().front().op, Op::twi);
  EXPECT_EQ(gekko::op_info(static_cast<Op>(223)).op, Op::invalid);
  EXPECT_EQ(gekko::op_info(static_cast<Op>(0xFFFF)).mnemonic, "<invalid>");
  EXPECT_EQ(gekko::op_info(Op::and_).mnemonic, "and");
  EXPECT_EQ(gekko::op_info(Op::and_).name, "and_");
  EXPECT_EQ(gekko::sig_name(gekko::Sig::X_MCRFS), "X_MCRFS");
  EXPECT_TRUE(gekko::sig_fields(gekko::Sig::NONE).empty());
  // Layouts with the same field list share one descriptor array.
  EXPECT_EQ(gekko::sig_fields(gekko::Sig::A_FB).data(), gekko::sig_fields(gekko::Sig::X_FB).data());
  EXPECT_EQ(gekko::sig_fields(gekko::Sig::XL_MCRF).data(), gekko::sig_fields(gekko::Sig::X_MCRFS).data());
  // A Sig out of range reads nothing.
  EXPECT_TRUE(gekko::sig_fields(static_cast<gekko::Sig>(57)).empty());
  EXPECT_EQ(gekko::sig_name(static_cast<gekko::Sig>(200)), "");
}

}  // namespace
