// The recompiler's view of one game executable: which address ranges are functions, what
// each is called in the generated code, the sizes of the data objects the symbol file
// names, and the memory class of guest addresses.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "recomp/config.h"
#include "recomp/dol.h"
#include "recomp/symbols.h"

namespace recomp {

struct FunctionAnalysis;  // recomp/analysis.h

// One function of the program: [address, end), both multiples of 4.
struct Function {
  uint32_t address = 0;
  uint32_t end = 0;
  std::string name;        // from the symbol file or the configuration; may be empty
  std::string identifier;  // the C++ name in the generated sources, unique in the program
};

// The kind of memory a load or store reaches. The names are also the accessor names that
// generated code refers to, so they must not change.
enum class AccessKind : uint8_t {
  Ram = 0,         // main memory or the locked cache: a plain access
  Mmio = 1,        // a hardware register or the embedded frame buffer window
  GatherPipe = 2,  // the graphics write-gather pipe
  Checked = 3,     // unknown at translation time: the runtime decides
};

struct Program {
  const Dol* dol = nullptr;        // not owned; must outlive the program
  const Config* config = nullptr;  // not owned; must outlive the program
  // The primary functions in ascending address order, then the secondary entries (targets
  // of branches into the middle of another function) in ascending address order.
  std::vector<Function> functions;
  std::map<uint32_t, size_t> function_index;  // start address -> index into functions
  std::map<uint32_t, uint32_t> objects;       // object symbol address -> byte size
  std::vector<std::string> warnings;

  // Builds the functions from the symbol file (may be null) and the configuration. False,
  // with a sentence in *error, only when neither names a single function.
  bool build(const Dol& dol, const SymbolFile* symbols, const Config& config, std::string* error);
  // A step of build: adds an entry at every direct branch target that lands strictly inside
  // another primary function, giving it an identifier not yet in used.
  void add_secondary_entries(const SymbolFile* symbols, std::set<std::string>& used);

  // The instruction word at address: a configured patch, else the executable's word, else 0.
  uint32_t instruction(uint32_t address) const;
  // The instruction words from address on, one per element of words, as instruction reads
  // each: the one reading of a function's words for the model and the analysis.
  void read_instructions(uint32_t address, std::span<uint32_t> words) const;
  // The function that starts exactly at address, or null.
  const Function* function_at(uint32_t address) const;
  // The size of the object symbol that starts exactly at address.
  std::optional<uint32_t> object_size(uint32_t address) const;
  // Studies one function before translation (recomp/analysis.h).
  FunctionAnalysis analyze(const Function& function) const;
};

// The memory class of a guest address, from the console's memory map.
AccessKind classify_address(uint32_t address);
// "Ram", "Mmio", "GatherPipe" or "Checked"; any value above 2 gives "Checked".
const char* access_kind_name(AccessKind kind);
// A symbol name made into a C++ identifier that no keyword or name of the generated code
// can clash with; names that had to be rewritten carry "_" and the address.
std::string sanitize_identifier(const std::string& name, uint32_t address);
// "_" and the address in eight upper-case hexadecimal digits: what a rewritten or clashing
// name carries to make it unique.
std::string address_suffix(uint32_t address);

}  // namespace recomp
