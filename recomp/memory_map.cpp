/*
 * Sorts a guest address into the access kind used in memory statements, and names each kind for
 * the emitted text.
 */
#include "recomp/program.h"

namespace recomp {

AccessKind classify_address(uint32_t a) {
  if (a >= 0xCC000000u && a <= 0xCC00FFFFu) {
    // The gather pipe window lies inside the hardware register block, so it is tested there.
    return (a >= 0xCC008000u && a <= 0xCC008FFFu) ? AccessKind::GatherPipe : AccessKind::Mmio;
  }
  if (a >= 0xC8000000u && a <= 0xC8FFFFFFu) return AccessKind::Mmio;  // embedded frame buffer
  // Main memory, its uncached mirror and the locked cache.
  if ((a >= 0x80000000u && a <= 0x83FFFFFFu) || (a >= 0xC0000000u && a <= 0xC3FFFFFFu) ||
      (a >= 0xE0000000u && a <= 0xE0003FFFu)) {
    return AccessKind::Ram;
  }
  // Anything else, e.g. 0x00001000, is left to the runtime.
  return AccessKind::Checked;
}

const char* access_kind_name(AccessKind kind) {
  switch (kind) {
    case AccessKind::Ram: return "Ram";
    case AccessKind::Mmio: return "Mmio";
    case AccessKind::GatherPipe: return "GatherPipe";
    default: return "Checked";
  }
}

}  // namespace recomp
