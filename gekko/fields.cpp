/*
 * Packs an operand value into its bits in an instruction word, the inverse of field_get, by the
 * field's kind, shift and width.
 */
#include "gekko/fields.h"

namespace gekko {

uint32_t field_put(const FieldDesc& desc, int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  switch (desc.kind) {
    case FieldKind::Target:
      // Targets keep their byte displacement with the two low bits cleared.
      return static_cast<uint32_t>(bits & (desc.width == 24 ? 0x03FFFFFCu : 0xFFFCu));
    case FieldKind::Spr:
      // The low five bits go to bits 16 to 20 and the high five to 11 to 15: 8 gives 0x00080000.
      return static_cast<uint32_t>(((bits << 6) & 0xF800) | ((bits & 0x1F) << 16));
    default: {
      const uint64_t mask = desc.width >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << desc.width) - 1;
      return static_cast<uint32_t>((bits & mask) << desc.shift);
    }
  }
}

}  // namespace gekko
