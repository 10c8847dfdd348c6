// The function emitter: one analysed guest function as the C++ text of one native function.
#pragma once

#include <string>

#include "recomp/analysis.h"
#include "recomp/program.h"

namespace recomp {

// The whole text of the function: a comment with its range and name, the strong definition
// __imp__<identifier> with one statement (or short group) per guest instruction, and a weak
// definition under the identifier that forwards to it. The analysis must describe a function
// of at least one instruction.
std::string emit_function(const Program& program, const FunctionAnalysis& analysis);

}  // namespace recomp
