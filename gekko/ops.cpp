/*
 * Lookups by index into the constant kOps and kSigs rows. An index past the end gives the invalid
 * row, an empty field list or an empty name instead of reading outside the arrays.
 */
#include "gekko/op_table.h"

namespace gekko {

const OpInfo& op_info(Op op) {
  const auto index = static_cast<size_t>(op);
  return index < std::size(kOps) ? kOps[index] : kOps[0];
}

// subspan(1) drops row 0, the invalid instruction.
std::span<const OpInfo> all_ops() { return std::span<const OpInfo>(kOps).subspan(1); }

std::span<const FieldDesc> sig_fields(Sig sig) {
  const auto index = static_cast<size_t>(sig);
  if (index >= std::size(kSigs)) return {};
  return {kSigs[index].fields, kSigs[index].count};
}

std::string_view sig_name(Sig sig) {
  const auto index = static_cast<size_t>(sig);
  return index < std::size(kSigs) ? kSigs[index].name : std::string_view();
}

}  // namespace gekko
