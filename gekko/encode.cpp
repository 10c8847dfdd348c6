#include <stdexcept>
#include <string>

#include "gekko/ops.h"

namespace gekko {
namespace {

// Bits that an instruction's encoding always has set but that no operand field covers: without
// them the word would be an invalid form (sc needs bit 1; stwcx. is the record form, Rc = 1).
struct FixedBits {
  Op op;
  uint32_t bits;
};
constexpr FixedBits kFixedBits[] = {
    {Op::sc, 0x2},
    {Op::stwcx_rc, 0x1},
};

}  // namespace

uint32_t encode(Op op, std::span<const int64_t> values) {
  if (op == Op::invalid) throw std::invalid_argument("encode: invalid op");
  const OpInfo& row = op_info(op);
  const auto fields = sig_fields(row.sig);
  if (values.size() != fields.size())
    throw std::invalid_argument("encode: wrong field count for " + std::string(row.mnemonic));
  uint32_t word = uint32_t{row.primary} << 26;
  if (row.form != OpForm::Primary) word |= uint32_t{row.extended} << 1;
  for (const FixedBits& fixed : kFixedBits)
    if (fixed.op == op) word |= fixed.bits;
  for (size_t i = 0; i < fields.size(); ++i) word |= field_put(fields[i], values[i]);
  return word;
}

uint32_t encode(Op op, std::initializer_list<int64_t> values) {
  return encode(op, std::span<const int64_t>(values.begin(), values.size()));
}

}  // namespace gekko
