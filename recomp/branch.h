// The fields of a branch word that the program model, the analysis and the emitter all
// read: link and absolute bits, the "always taken" BO bits, and a direct target.
#pragma once

#include <cstdint>

#include "gekko/ops.h"

namespace recomp::branch {

inline bool links(uint32_t word) { return (word & 1) != 0; }
inline bool absolute(uint32_t word) { return (word & 2) != 0; }

// BO says: do not test the condition and do not decrement CTR.
inline bool unconditional(uint32_t word) { return (word & 0x02800000u) == 0x02800000u; }

// The target of a direct branch (b: 26-bit displacement; bc: 16-bit), 32-bit arithmetic.
inline uint32_t target(uint32_t word, gekko::Op op, uint32_t address) {
  uint32_t displacement;
  if (op == gekko::Op::b) {
    displacement = word & 0x03FFFFFCu;
    if (displacement & 0x02000000u) displacement |= 0xFC000000u;
  } else {
    displacement = word & 0xFFFCu;
    if (displacement & 0x8000u) displacement |= 0xFFFF0000u;
  }
  return absolute(word) ? displacement : address + displacement;
}

}  // namespace recomp::branch
