// recomp.toml: a game's settings for the recompiler.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace recomp {

// An extra or corrected function range.
struct FunctionOverride {
  uint32_t address = 0;
  uint32_t size = 0;
  std::string name;  // may be empty
};

// A jump table the analysis cannot find by itself.
struct JumpTableOverride {
  uint32_t bctr = 0;   // the bctr that dispatches through the table
  uint32_t table = 0;  // guest address of the 32-bit entries
  uint32_t count = 0;
};

// A call into game-project code at an instruction address.
struct Hook {
  uint32_t address = 0;
  std::string function;  // a C++ identifier
  bool skip = false;     // the hook stands in place of the instruction
  bool returns = false;  // the function returns after the hook ("return" in the file)
};

struct Config {
  std::string dol;
  std::string symbols;
  std::string directory = "generated";
  uint32_t file_count = 16;
  std::optional<uint32_t> sda_base;
  std::optional<uint32_t> sda2_base;
  bool interrupt_checks = true;
  std::set<std::string> exception_return;
  std::vector<FunctionOverride> functions;
  std::vector<JumpTableOverride> jump_tables;
  std::map<uint32_t, uint32_t> patches;
  std::map<uint32_t, Hook> hooks;

  // Reads the file over the current values; keys the file leaves out keep theirs,
  // except dol and symbols, which are always assigned. Relative input paths are
  // taken from the file's folder.
  bool load(const std::string& path, std::string* error);
};

}  // namespace recomp
