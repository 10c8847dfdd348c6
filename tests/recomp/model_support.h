// Programs for the program-model and analysis tests: hand-made executables from instruction
// words, and programs built by the PowerPC cross tools, loaded and modelled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recomp/analysis.h"
#include "recomp/config.h"
#include "recomp/dol.h"
#include "recomp/program.h"
#include "recomp/symbols.h"

namespace model_testing {

// An executable of one text section of words at text_address and, when data is not empty,
// one data section at data_address.
recomp::Dol make_dol(const std::vector<uint32_t>& text, uint32_t text_address = 0x80003100,
                     const std::vector<uint32_t>& data = {}, uint32_t data_address = 0x80100000);

// A symbol file from its text; the test fails when it does not parse.
recomp::SymbolFile symbols_from(const std::string& text);

// Everything a Program points at, kept in one place that does not move.
struct Loaded {
  recomp::Dol dol;
  recomp::SymbolFile symbols;
  recomp::Config config;
  recomp::Program program;
  std::map<std::string, uint32_t> address;  // every symbol by name
  std::filesystem::path elf;

  const recomp::Function& function(const std::string& name) const;
  recomp::FunctionAnalysis analyze(const std::string& name) const { return program.analyze(function(name)); }
};

// Builds sources (names ending .c or .S) with the cross tools into dir and models the
// result with config. Null, with the tools' output in *log, when a step fails.
std::unique_ptr<Loaded> build_and_load(const std::filesystem::path& dir, const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& sources,
                                       const recomp::Config& config, std::string* log,
                                       const std::vector<std::string>& extra_flags = {});

// The functions by powerpc-linux-gnu-nm: start address -> {end, name}, for every defined
// text symbol that has a size.
std::map<uint32_t, std::pair<uint32_t, std::string>> nm_functions(const std::filesystem::path& elf);

// One instruction as powerpc-linux-gnu-objdump prints it.
struct DumpedInstruction {
  uint32_t address = 0;
  uint32_t word = 0;
  std::string mnemonic;
  std::string operands;
  bool has_target = false;  // a direct branch: the operands end with "<symbol>"
  uint32_t target = 0;
};
std::vector<DumpedInstruction> objdump(const std::filesystem::path& elf);

}  // namespace model_testing
