// Source generation: a built program as the game's C++ sources and a plain-text report.
#pragma once

#include <cstdint>
#include <string>

#include "recomp/program.h"

namespace recomp {

// What one generation found, summed over all functions.
struct GenerateStats {
  uint64_t functions = 0;         // functions analysed and emitted
  uint64_t instructions = 0;      // instruction words of all functions
  uint64_t jump_tables = 0;       // computed jumps resolved (configured and found)
  uint64_t checked_accesses = 0;  // memory instructions left to the runtime to classify
  uint64_t io_accesses = 0;       // memory instructions that reach hardware registers or the gather pipe
  uint64_t warnings = 0;          // analysis warnings (the program's build warnings are not counted)
};

// Writes ppc_recomp_shared.h, ppc_recomp.<N>.cpp for N below the configured file count,
// ppc_func_mapping.cpp and recomp_report.txt into out_dir (UTF-8), creating the folder.
// A file whose bytes are already right is left untouched. False with a sentence in *error
// at the first failure; files written before it stay and *stats is not filled.
bool generate(const Program& program, const std::string& out_dir, GenerateStats* stats, std::string* error);

}  // namespace recomp
