// The instruction rows (kOps) and operand layouts (kSigs) as constant arrays, visible to
// constant evaluation so that the decode tables can be derived from them at compile time.
#pragma once

#include "gekko/fields.h"
#include "gekko/ops.h"

namespace gekko {

namespace sig_rows {
using namespace fields;
inline constexpr SigInfo kSigs[] = {
#define GEKKO_SIG(sig, ...) \
  {#sig, SigDef<__VA_ARGS__>::descs.data(), static_cast<uint8_t>(SigDef<__VA_ARGS__>::descs.size())},
#include "gekko/sig_table.inc"
#undef GEKKO_SIG
};
}  // namespace sig_rows
using sig_rows::kSigs;

namespace op_rows {
// The short flag names of the row table.
inline constexpr uint32_t L = Load, S = Store, U = Update, F = Float, V = Supervisor;
inline constexpr OpInfo kOps[] = {
#define GEKKO_OP(op, mnemonic, primary, extended, form, sig, category, flags) \
  {Op::op, #op, mnemonic, primary, extended, OpForm::form, Sig::sig, OpCategory::category, flags},
#include "gekko/op_table.inc"
#undef GEKKO_OP
};
}  // namespace op_rows
using op_rows::kOps;

static_assert(std::size(kOps) == kOpCount);
static_assert(std::size(kSigs) == kSigCount);

// Every row stands at its own index, so an Op reaches its row directly.
constexpr bool rows_in_op_order() {
  for (size_t i = 0; i < std::size(kOps); ++i)
    if (static_cast<size_t>(kOps[i].op) != i) return false;
  return true;
}
static_assert(rows_in_op_order());

}  // namespace gekko
