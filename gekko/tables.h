// The decode lookup arrays, derived from kOps at compile time.
#pragma once

#include <cstdint>

#include "gekko/ops.h"

namespace gekko {

struct Tables {
  // One array per way of telling instructions apart, 0 where no row is entered.
  Op primary[64];   // word >> 26
  Op x10_4[1024];   // (word >> 1) & 0x3FF, one array per primary
  Op x10_19[1024];
  Op x10_31[1024];  // the XO rows at their opcode and at opcode + 512 (OE set)
  Op x10_63[1024];
  Op x5_4[32];      // (word >> 1) & 0x1F
  Op x5_59[32];
  Op x5_63[32];
  Op x6_4[64];      // (word >> 1) & 0x3F

  // The same content merged into one array so that decode is two dependent loads and no
  // branch: route[p] holds the offset of primary p's block in flat (low 16 bits) and the
  // mask for (word >> 1) within it (high 16 bits). A primary without extended opcodes has a
  // block of one entry and mask 0; in the blocks of primaries 4 and 63 the 5-bit rows are
  // repeated over the 10-bit index and come before the 6-bit and 10-bit rows.
  uint32_t route[64];
  Op flat[64 + 4 * 1024 + 32];
};

// The one instance, constant-initialised: no lock and no start-up work.
const Tables& tables();

}  // namespace gekko
