// One assembler line per instruction row (and a few extra lines for the flag variants), with
// the operand values written in it, in the order of the row's operand layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gekko/ops.h"

namespace gekko_test {

struct AssembledRow {
  gekko::Op op;
  const char* line;             // assembler text; branch targets relative to the line (.)
  std::vector<int64_t> values;  // one per field of the row's layout
  bool gekko = true;            // assembled with the paired-single instruction set
};

const std::vector<AssembledRow>& assembled_rows();

}  // namespace gekko_test

namespace gekko_test {

// The words of assembled_rows(), in order, from the GNU assembler; assembled once per run.
// False with the assembler's message in error when it fails.
bool assembled_words(std::vector<uint32_t>* words, std::string* error);

}  // namespace gekko_test
