#include "gekko/fields.h"

namespace gekko {

int64_t field_get(const FieldDesc& desc, uint32_t word) {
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

uint32_t field_put(const FieldDesc& desc, int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  switch (desc.kind) {
    case FieldKind::Target:
      return static_cast<uint32_t>(bits & (desc.width == 24 ? 0x03FFFFFCu : 0xFFFCu));
    case FieldKind::Spr:
      return static_cast<uint32_t>(((bits << 6) & 0xF800) | ((bits & 0x1F) << 16));
    default: {
      const uint64_t mask = desc.width >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << desc.width) - 1;
      return static_cast<uint32_t>((bits & mask) << desc.shift);
    }
  }
}

}  // namespace gekko
