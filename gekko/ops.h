// The Gekko instruction set as constant data, and the operations on instruction words built
// on it: decoding, operand fields, encoding and the general registers an instruction writes.
// Words are plain 32-bit values (byte order already resolved); bit 0 is the least significant
// bit and word >> 26 is the primary opcode.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace gekko {

// An instruction: the index of its row in kOps. 0 is the invalid instruction.
enum class Op : uint16_t {
#define GEKKO_OP(name, ...) name,
#include "gekko/op_table.inc"
#undef GEKKO_OP
};

// An operand layout: the index of its row in kSigs.
enum class Sig : uint8_t {
#define GEKKO_SIG(name, ...) name,
#include "gekko/sig_table.inc"
#undef GEKKO_SIG
};

inline constexpr int kOpCount = 223;   // rows of kOps, the invalid row included
inline constexpr int kSigCount = 57;   // rows of kSigs

// How an instruction is told apart within its primary opcode.
enum class OpForm : uint8_t {
  Primary = 0,  // the primary opcode alone
  X10 = 1,      // (word >> 1) & 0x3FF; primaries 4, 19, 31 and 63
  XO = 2,       // (word >> 1) & 0x1FF of primary 31; the OE bit (bit 10) is an operand
  X5 = 3,       // (word >> 1) & 0x1F of an A-form instruction; primaries 4, 59 and 63
  X6 = 4,       // (word >> 1) & 0x3F; primary 4, the indexed quantized loads and stores
};

// How the emitter calls an instruction.
enum class OpCategory : uint8_t {
  Compute = 0,  // registers only
  Memory = 1,   // reads or writes guest memory
  System = 2,   // cache control, special-purpose register moves, mtmsr
  Trap = 3,     // twi, tw
  Branch = 4,   // b, bc, bclr, bcctr, sc, rfi
};

// Side effects of an instruction, as bits of OpInfo::flags.
enum OpFlag : uint32_t {
  Load = 1,        // reads guest memory
  Store = 2,       // writes guest memory
  Update = 4,      // writes the effective address back to rA
  Float = 8,       // floating-point or paired-single instruction
  Supervisor = 16, // supervisor-level instruction
};

// How an operand field's value is read and printed.
enum class FieldKind : uint8_t {
  Gpr = 0,
  Fpr = 1,
  CrField = 2,
  CrBit = 3,
  Number = 4,
  Mask = 5,
  Simm = 6,
  Uimm = 7,
  Offset = 8,
  Spr = 9,     // the two 5-bit halves of the encoded field are swapped
  Target = 10, // a branch displacement in bytes
  Flag = 11,
};

// One operand field of an instruction word.
struct FieldDesc {
  std::string_view name;
  uint8_t shift;      // position of the field's lowest bit
  uint8_t width;      // bits
  uint8_t is_signed;  // 1 for a two's-complement field
  FieldKind kind;
};

// One row of kSigs.
struct SigInfo {
  std::string_view name;
  const FieldDesc* fields;
  uint8_t count;
};

// One row of kOps.
struct OpInfo {
  Op op;                     // the row's own index
  std::string_view name;     // identifier form of the mnemonic, used in generated code
  std::string_view mnemonic; // assembler mnemonic
  uint8_t primary;           // word >> 26
  uint16_t extended;         // read as form says
  OpForm form;
  Sig sig;
  OpCategory category;
  uint32_t flags;            // OpFlag bits
};

// The row of op; an Op of kOpCount or more gives the invalid row.
const OpInfo& op_info(Op op);
// Rows 1 to 222: every instruction, the invalid row left out.
std::span<const OpInfo> all_ops();
// The fields of a layout in operand order (empty for NONE and for a Sig out of range).
std::span<const FieldDesc> sig_fields(Sig sig);
// The layout's name ("" for a Sig out of range).
std::string_view sig_name(Sig sig);

// The instruction of a word; Op::invalid when it is none. Only the opcode fields are looked
// at: reserved bits do not make a word invalid.
Op decode(uint32_t word);

// The value of one operand field of a word: a register or number, a sign-extended immediate,
// a special-purpose register number, or a branch displacement in bytes.
// Inline: the analysis and the emitter read fields of every word, mostly with a descriptor
// known at compile time (gekko::field in gekko/fields.h), where this folds to a shift and a mask.
constexpr int64_t field_get(const FieldDesc& desc, uint32_t word) {
  switch (desc.kind) {
    case FieldKind::Target: {
      // The displacement is the field with its two low bits (AA, LK) taken as zero.
      const int64_t raw = desc.width == 24 ? static_cast<int32_t>(word << 6) >> 6
                                           : static_cast<int16_t>(word & 0xFFFF);
      return raw & ~int64_t{3};
    }
    case FieldKind::Spr:
      return ((word >> 6) & 0x3E0) | ((word >> 16) & 0x1F);
    default: {
      const uint32_t mask = desc.width >= 32 ? 0xFFFFFFFFu : (1u << desc.width) - 1;
      const uint32_t value = (word >> desc.shift) & mask;
      if (desc.is_signed && desc.width > 0 && desc.width < 32 && (value >> (desc.width - 1)) & 1)
        return static_cast<int64_t>(value) - (int64_t{1} << desc.width);
      return value;
    }
  }
}
// The field's bits for a value, in place; bits that do not fit are dropped.
uint32_t field_put(const FieldDesc& desc, int64_t value);

// The word of an instruction with its operand values, one per field of its layout in order.
// Throws std::invalid_argument for Op::invalid or a wrong number of values.
uint32_t encode(Op op, std::span<const int64_t> values);
uint32_t encode(Op op, std::initializer_list<int64_t> values);

// The general registers the instruction writes: bit n for register n.
uint32_t gpr_writes(uint32_t word, Op op);

}  // namespace gekko
