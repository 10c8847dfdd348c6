// A declarations-only runtime for compiling generated sources in tests: everything the
// generated text may name, with the instruction functions derived from the instruction table
// itself, so a compile proves that the emitted calls follow the table.
#pragma once

#include <filesystem>
#include <string>

namespace emit_testing {

// The text of ppc/recomp.h and ppc/module.h, and the number of instruction functions declared.
std::string runtime_recomp_header(int* op_functions = nullptr);
std::string runtime_module_header();

// Writes both headers under include_dir/ppc/.
void write_runtime_headers(const std::filesystem::path& include_dir);

}  // namespace emit_testing
