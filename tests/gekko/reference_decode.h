// A slow decoder read straight off the instruction rows, as the reference for decode: the
// rows whose primary opcode and extended opcode (read as the row's form says) a word carries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gekko/ops.h"

namespace gekko_test {

class ReferenceDecoder {
 public:
  ReferenceDecoder() {
    for (const gekko::OpInfo& row : gekko::all_ops()) by_primary_[row.primary].push_back(&row);
  }

  // The matching row, or Op::invalid; *matches is set to the number of matching rows.
  gekko::Op decode(uint32_t word, int* matches) const {
    gekko::Op found = gekko::Op::invalid;
    int count = 0;
    for (const gekko::OpInfo* row : by_primary_[word >> 26]) {
      if (carries(word, *row)) {
        found = row->op;
        ++count;
      }
    }
    *matches = count;
    return found;
  }

  static bool carries(uint32_t word, const gekko::OpInfo& row) {
    if ((word >> 26) != row.primary) return false;
    switch (row.form) {
      case gekko::OpForm::Primary: return true;
      case gekko::OpForm::X10: return ((word >> 1) & 0x3FF) == row.extended;
      case gekko::OpForm::XO: return ((word >> 1) & 0x1FF) == row.extended;
      case gekko::OpForm::X5: return ((word >> 1) & 0x1F) == row.extended;
      case gekko::OpForm::X6: return ((word >> 1) & 0x3F) == row.extended;
    }
    return false;
  }

 private:
  std::array<std::vector<const gekko::OpInfo*>, 64> by_primary_;
};

}  // namespace gekko_test
