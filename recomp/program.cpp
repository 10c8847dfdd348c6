#include "recomp/program.h"

#include "gekko/ops.h"
#include "recomp/branch.h"
#include "recomp/emit_text.h"

namespace recomp {
namespace {

// The identifier for a function, unique against used, which then holds it. A name whose
// identifier is taken gets "_" and the address; should even that be taken (a function
// literally named like that), a counter follows until nothing clashes.
std::string unique_identifier(const std::string& name, uint32_t address, std::set<std::string>& used) {
  std::string identifier = sanitize_identifier(name, address);
  if (used.contains(identifier)) {
    const std::string stem = identifier + address_suffix(address);
    identifier = stem;
    for (unsigned n = 2; used.contains(identifier); ++n) identifier = stem + "_" + std::to_string(n);
  }
  used.insert(identifier);
  return identifier;
}

// The text section that holds the four bytes at address, or null.
const DolSection* text_section_at(const Dol& dol, uint32_t address) {
  const DolSection* section = dol.section_at(address, 4);
  return section && section->text ? section : nullptr;
}

}  // namespace

bool Program::build(const Dol& dol_in, const SymbolFile* symbols, const Config& config_in, std::string* error) {
  dol = &dol_in;
  config = &config_in;
  functions.clear();
  function_index.clear();
  objects.clear();
  warnings.clear();

  // A table that reaches past its section would be read entry by entry up to four
  // billion times, for entries that do not exist.
  for (const JumpTableOverride& table : config_in.jump_tables) {
    if (table.count > 0x3FFFFFFFu || !dol_in.section_at(table.table, table.count * 4)) {
      if (error)
        *error = "[[jump_table]] at " + hex8(table.bctr) + ": the table at " + hex8(table.table) + " with count " +
                 std::to_string(table.count) + " does not fit inside one section of the executable";
      return false;
    }
  }

  std::map<uint32_t, Function> candidates;
  if (symbols) {
    warnings = symbols->warnings;
    for (const Symbol& symbol : symbols->symbols) {
      if (symbol.type == Symbol::kObject && symbol.size) {
        objects[symbol.address] = *symbol.size;
      } else if (symbol.type == Symbol::kFunction && symbol.size && *symbol.size == 0) {
        warnings.push_back("function " + symbol.name + " has size 0; skipped");
      } else if (symbol.type == Symbol::kFunction && symbol.size) {
        if (text_section_at(dol_in, symbol.address)) {
          const Function function{symbol.address, symbol.address + *symbol.size, symbol.name, {}};
          auto [at, added] = candidates.emplace(symbol.address, function);
          if (!added && (at->second.name != function.name || at->second.end != function.end))
            warnings.push_back("functions " + at->second.name + " and " + symbol.name + " both start at " +
                               hex8(symbol.address) + "; " + at->second.name + " is dropped");
          at->second = function;
        } else {
          warnings.push_back("function " + symbol.name + " is not in a text section; skipped");
        }
      }
    }
  }
  for (const FunctionOverride& entry : config_in.functions) {
    Function& candidate = candidates[entry.address];
    candidate.address = entry.address;
    candidate.end = entry.address + entry.size;
    if (!entry.name.empty()) candidate.name = entry.name;
  }
  if (candidates.empty()) {
    if (error) *error = "no functions: provide a symbols file or [[function]] entries";
    return false;
  }

  // Hook functions are declared in the same namespace as the game's functions, so their
  // names count as taken.
  std::set<std::string> used;
  for (const auto& [address, hook] : config_in.hooks) used.insert(hook.function);
  for (auto& [address, candidate] : candidates) {
    if (address % 4 != 0 || candidate.end <= address || candidate.end % 4 != 0) {
      warnings.push_back("function " + candidate.name + " has a bad range; skipped");
      continue;
    }
    const DolSection* section = text_section_at(dol_in, address);
    if (!section) {
      warnings.push_back("function " + candidate.name + " is not in a text section; skipped");
      continue;
    }
    // Clamped silently to the section; rounded down so that the end stays a whole
    // instruction even in a section of odd size (the section holds address + 4, so the
    // function keeps at least one instruction).
    const uint64_t section_end = (uint64_t{section->address} + section->size) & ~uint64_t{3};
    if (candidate.end > section_end) candidate.end = static_cast<uint32_t>(section_end);
    if (!functions.empty() && address < functions.back().end) {
      warnings.push_back("function " + functions.back().identifier + " overlaps " + candidate.name + "; truncated");
      functions.back().end = address;
    }
    candidate.identifier = unique_identifier(candidate.name, address, used);
    functions.push_back(std::move(candidate));
  }
  for (size_t i = 0; i < functions.size(); ++i) function_index[functions[i].address] = i;

  add_secondary_entries(symbols, used);
  return true;
}

void Program::add_secondary_entries(const SymbolFile* symbols, std::set<std::string>& used) {
  std::map<uint32_t, std::string> labels;
  if (symbols) {
    for (const Symbol& symbol : symbols->symbols) {
      if (symbol.type == Symbol::kLabel) labels.emplace(symbol.address, symbol.name);
    }
  }

  // The primary functions are sorted and disjoint: the one with the greatest start below a
  // target is the only one that can hold it.
  const size_t primary_count = functions.size();
  auto containing = [&](uint32_t target) -> const Function* {
    size_t lo = 0, hi = primary_count;  // first function starting at or above target
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (functions[mid].address < target) lo = mid + 1; else hi = mid;
    }
    if (lo == 0) return nullptr;
    const Function& f = functions[lo - 1];
    return f.end > target ? &f : nullptr;
  };

  std::map<uint32_t, uint32_t> entries;  // target -> end of the function that holds it
  std::vector<uint32_t> words;
  for (size_t i = 0; i < primary_count; ++i) {
    const Function& function = functions[i];
    words.resize((function.end - function.address) / 4);
    read_instructions(function.address, words);
    for (uint32_t k = 0; k < words.size(); ++k) {
      const uint32_t address = function.address + k * 4;
      const uint32_t word = words[k];
      const gekko::Op op = gekko::decode(word);
      if (op != gekko::Op::b && op != gekko::Op::bc) continue;
      const uint32_t target = branch::target(word, op, address);
      if (target >= function.address && target < function.end) continue;
      if (function_index.contains(target)) continue;
      const Function* holder = containing(target);
      if (!holder) continue;
      entries.emplace(target, holder->end);
    }
  }

  for (const auto& [target, end] : entries) {
    auto label = labels.find(target);
    Function entry{target, end, label != labels.end() ? label->second : std::string(), {}};
    entry.identifier = unique_identifier(entry.name, target, used);
    functions.push_back(std::move(entry));
  }
  function_index.clear();
  for (size_t i = 0; i < functions.size(); ++i) function_index[functions[i].address] = i;
}

uint32_t Program::instruction(uint32_t address) const {
  uint32_t word = 0;
  read_instructions(address, {&word, 1});
  return word;
}

void Program::read_instructions(uint32_t address, std::span<uint32_t> words) const {
  const auto count = static_cast<uint32_t>(words.size());
  if (count == 0) return;
  // A whole function normally lies in one section: one look-up, then plain big-endian reads.
  if (const uint8_t* bytes = dol->data_at(address, count * 4)) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = bytes + i * 4;
      words[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      words[i] = 0;
      dol->read_u32(address + i * 4, &words[i]);
    }
  }
  const uint64_t end = uint64_t{address} + uint64_t{count} * 4;
  for (auto it = config->patches.lower_bound(address); it != config->patches.end() && it->first < end; ++it)
    if ((it->first - address) % 4 == 0) words[(it->first - address) / 4] = it->second;
}

const Function* Program::function_at(uint32_t address) const {
  auto found = function_index.find(address);
  return found == function_index.end() ? nullptr : &functions[found->second];
}

std::optional<uint32_t> Program::object_size(uint32_t address) const {
  auto found = objects.find(address);
  if (found == objects.end()) return std::nullopt;
  return found->second;
}

}  // namespace recomp
