// The fields of a branch word that the program model, the analysis and the emitter all
// read: link and absolute bits, BO and BI, the "always taken" BO bits, and a direct target.
// Each is read through the instruction set's field table.
#pragma once

#include <cstdint>

#include "gekko/fields.h"
#include "gekko/ops.h"

namespace recomp::branch {

inline bool links(uint32_t word) { return gekko::field<gekko::fields::lk>(word) != 0; }
inline bool absolute(uint32_t word) { return gekko::field<gekko::fields::aa>(word) != 0; }
inline uint32_t bo(uint32_t word) { return static_cast<uint32_t>(gekko::field<gekko::fields::bo>(word)); }
inline uint32_t bi(uint32_t word) { return static_cast<uint32_t>(gekko::field<gekko::fields::bi>(word)); }

// BO says: do not test the condition (16) and do not decrement CTR (4).
inline bool unconditional(uint32_t word) { return (bo(word) & 0x14u) == 0x14u; }

// The target of a direct branch (b: 26-bit displacement; bc: 16-bit), 32-bit arithmetic.
inline uint32_t target(uint32_t word, gekko::Op op, uint32_t address) {
  const auto displacement = static_cast<uint32_t>(op == gekko::Op::b ? gekko::field<gekko::fields::li>(word)
                                                                     : gekko::field<gekko::fields::bd>(word));
  return absolute(word) ? displacement : address + displacement;
}

}  // namespace recomp::branch
