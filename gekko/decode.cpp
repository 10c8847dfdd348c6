/*
 * Derives from the kOps rows, at compile time, the tables that turn an instruction word into its
 * Op. build_tables first fills one table per opcode form. It then merges them into flat, which
 * starts with the 64 primary-opcode entries and adds one block for each of primaries 4, 19, 31, 63
 * and 59, and into route, which gives each primary its block start in the low 16 bits and its
 * extended-opcode mask above them. decode reads route by the primary opcode and adds the masked
 * (word >> 1) to the start, so each word costs two table loads and no branch. A slot claimed
 * twice, a bad form or a wrong total size stops compilation.
 */
#include <stdexcept>

#include "gekko/op_table.h"
#include "gekko/tables.h"

namespace gekko {
namespace {

// Enters op at slot; counts a slot that is already taken, which the shipped table never does
// (checked below at compile time).
constexpr void enter(Op& slot, Op op, int* twice) {
  // Only the counting pass hands in a counter; the real build passes null and simply overwrites.
  if (slot != Op::invalid && twice) ++*twice;
  slot = op;
}

constexpr Tables build_tables(int* twice = nullptr) {
  Tables t{};
  for (const OpInfo& row : kOps) {
    if (row.op == Op::invalid) continue;
    switch (row.form) {
      case OpForm::Primary:
        enter(t.primary[row.primary], row.op, twice);
        break;
      case OpForm::X10: {
        Op* array = row.primary == 4    ? t.x10_4
                    : row.primary == 19 ? t.x10_19
                    : row.primary == 31 ? t.x10_31
                    : row.primary == 63 ? t.x10_63
                                        : nullptr;
        // This throw is evaluated while kTables is constant-initialized, so an X10 row with
        // another primary fails the build instead of reaching run time.
        if (!array) throw std::logic_error("bad X10 opcode");
        enter(array[row.extended & 0x3FF], row.op, twice);
        break;
      }
      case OpForm::XO:
        // The OE bit is bit 9 of (word >> 1) & 0x3FF, so each XO row fills both its OE = 0 and OE
        // = 1 slots; extended 266 fills 266 and 778.
        enter(t.x10_31[row.extended & 0x1FF], row.op, twice);
        enter(t.x10_31[(row.extended & 0x1FF) + 512], row.op, twice);
        break;
      case OpForm::X5: {
        Op* array = row.primary == 63   ? t.x5_63
                    : row.primary == 59 ? t.x5_59
                    : row.primary == 4  ? t.x5_4
                                        : nullptr;
        if (!array) throw std::logic_error("bad X5 opcode");
        enter(array[row.extended & 0x1F], row.op, twice);
        break;
      }
      case OpForm::X6:
        enter(t.x6_4[row.extended & 0x3F], row.op, twice);
        break;
    }
  }

  // The merged layout. Blocks follow the 64 single entries in this order: 4, 19, 31, 63, 59.
  uint32_t next = 64;
  for (uint32_t p = 0; p < 64; ++p) {
    t.flat[p] = t.primary[p];
    t.route[p] = p;
  }
  auto block = [&](uint32_t p, uint32_t mask) {
    // For primaries without a block, route stays p with mask 0, so decode lands on flat[p] itself.
    t.route[p] = next | (mask << 16);
    Op* out = t.flat + next;
    next += mask + 1;
    return out;
  };
  Op* b4 = block(4, 0x3FF);
  // Primary 4 mixes three forms: an X5 match on the low five bits wins, then X6 on six, then X10
  // on all ten.
  for (uint32_t k = 0; k < 1024; ++k) {
    Op op = t.x5_4[k & 0x1F];
    if (op == Op::invalid) op = t.x6_4[k & 0x3F];
    if (op == Op::invalid) op = t.x10_4[k];
    b4[k] = op;
  }
  Op* b19 = block(19, 0x3FF);
  for (uint32_t k = 0; k < 1024; ++k) b19[k] = t.x10_19[k];
  Op* b31 = block(31, 0x3FF);
  for (uint32_t k = 0; k < 1024; ++k) b31[k] = t.x10_31[k];
  Op* b63 = block(63, 0x3FF);
  for (uint32_t k = 0; k < 1024; ++k) {
    Op op = t.x5_63[k & 0x1F];
    b63[k] = op != Op::invalid ? op : t.x10_63[k];
  }
  Op* b59 = block(59, 0x1F);
  for (uint32_t k = 0; k < 32; ++k) b59[k] = t.x5_59[k];
  // 64 single entries + 4 × 1024 + 32 = 4192; flat must be exactly that long.
  if (next != std::size(t.flat)) throw std::logic_error("decode table size mismatch");
  return t;
}

consteval int slots_filled_twice() {
  int twice = 0;
  build_tables(&twice);
  return twice;
}
static_assert(slots_filled_twice() == 0, "two instruction rows claim the same decode slot");

constexpr Tables kTables = build_tables();

}  // namespace

const Tables& tables() { return kTables; }

Op decode(uint32_t word) {
  const uint32_t route = kTables.route[word >> 26];
  // A primary-31 word has route 2112 | (0x3FF << 16), so its Op is flat[2112 + ((word >> 1) &
  // 0x3FF)].
  return kTables.flat[(route & 0xFFFF) + ((word >> 1) & (route >> 16))];
}

}  // namespace gekko
