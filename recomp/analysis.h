// What the emitter needs to know about one function before translating it: its words and
// operations, the branch targets inside it, the memory class of every load and store, and
// the computed jumps that go through a table of addresses.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gekko/ops.h"
#include "recomp/program.h"

namespace recomp {

// The table of a computed jump (a bcctr). Every target is either outside the function
// (the switch hands it to a tail call or the runtime) or an in-function multiple of 4 that
// is also in FunctionAnalysis::labels, so every in-function target has a label to jump to.
// Entries that are no instruction address (not a multiple of 4) are left out with a warning;
// the runtime dispatches them.
struct JumpTable {
  uint32_t table = 0;             // guest address of the table
  std::vector<uint32_t> targets;  // the entries in table order
};

struct FunctionAnalysis {
  const Function* function = nullptr;
  std::vector<uint32_t> words;  // one per instruction from address to end, patches applied
  std::vector<gekko::Op> ops;   // the decoded operation of each word
  std::set<uint32_t> labels;    // in-function branch and jump-table targets
  std::map<uint32_t, AccessKind> access;     // instruction address -> kind, per memory instruction
  std::map<uint32_t, JumpTable> jump_tables;  // address of the bcctr -> its table
  std::vector<std::string> warnings;          // in instruction order
};

}  // namespace recomp
