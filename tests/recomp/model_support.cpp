/*
 * Builds the inputs for the program-model tests: executables assembled from instruction words,
 * symbol files parsed from text, and programs compiled with the PowerPC cross tools, then loaded
 * and modelled. It also parses the cross nm and objdump output into an address map and instruction
 * records that tests compare with the model. Parse failures are reported through non-fatal gtest
 * expectations, so these helpers still return a value and the test carries on. build_and_load
 * returns null instead when a step fails.
 */
#include "model_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ppc_program.h"
#include "support/spawn.h"

namespace model_testing {
namespace {

// Stores each word most significant byte first, e.g. 0x4E800020 gives 4E 80 00 20.
std::vector<uint8_t> big_endian(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    bytes.insert(bytes.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
  }
  return bytes;
}

}  // namespace

// The entry point is the text start. When data is empty, no data section is added and data_address
// goes unused.
recomp::Dol make_dol(const std::vector<uint32_t>& text, uint32_t text_address,
                     const std::vector<uint32_t>& data, uint32_t data_address) {
  recomp::DolBuilder builder;
  builder.entry = text_address;
  builder.add_text(text_address, big_endian(text));
  if (!data.empty()) builder.add_data(data_address, big_endian(data));
  recomp::Dol dol;
  std::string error;
  EXPECT_TRUE(dol.parse(builder.build(), &error)) << error;
  return dol;
}

recomp::SymbolFile symbols_from(const std::string& text) {
  recomp::SymbolFile symbols;
  std::string error;
  EXPECT_TRUE(symbols.parse(text, &error)) << error;
  return symbols;
}

// Returns the first function with this name. On a miss it records a non-fatal failure and returns
// a default-constructed static Function, so the caller still gets a reference.
const recomp::Function& Loaded::function(const std::string& name) const {
  for (const recomp::Function& f : program.functions) {
    if (f.name == name) return f;
  }
  ADD_FAILURE() << "no function " << name;
  static const recomp::Function none;
  return none;
}

std::unique_ptr<Loaded> build_and_load(const std::filesystem::path& dir, const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& sources,
                                       const recomp::Config& config, std::string* log,
                                       const std::vector<std::string>& extra_flags) {
  std::vector<ppc_testing::SourceFile> files;
  for (const auto& [file, text] : sources) files.push_back({file, text});
  ppc_testing::Program built;
  if (!ppc_testing::build_program(dir, name, files, extra_flags, &built, log)) return nullptr;

  // Filled in place on the heap, because program.build is handed the addresses of dol, symbols and
  // config, which must not move afterwards.
  auto loaded = std::make_unique<Loaded>();
  loaded->elf = built.elf;
  loaded->config = config;
  if (!loaded->dol.load(built.dol.string(), log) || !loaded->symbols.load(built.symbols.string(), log)) return nullptr;
  // emplace never overwrites, so for a repeated symbol name the first address stays.
  for (const recomp::Symbol& s : loaded->symbols.symbols) loaded->address.emplace(s.name, s.address);
  if (!loaded->program.build(loaded->dol, &loaded->symbols, loaded->config, log)) return nullptr;
  return loaded;
}

std::map<uint32_t, std::pair<uint32_t, std::string>> nm_functions(const std::filesystem::path& elf) {
  // -S adds a size column and --defined-only drops undefined symbols.
  testing_support::Run run = testing_support::spawn({"powerpc-linux-gnu-nm", "-S", "--defined-only", elf.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::map<uint32_t, std::pair<uint32_t, std::string>> functions;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, size, type, name;
    // Lines with fewer than four fields, such as symbols printed without a size, are skipped.
    if (!(fields >> address >> size >> type >> name)) continue;  // no size column
    if (type != "T" && type != "t") continue;
    const uint32_t start = std::stoul(address, nullptr, 16);
    // The end is start plus size, e.g. start 80003100 with size 20 gives end 80003120.
    functions[start] = {start + uint32_t(std::stoul(size, nullptr, 16)), name};
  }
  return functions;
}

std::vector<DumpedInstruction> objdump(const std::filesystem::path& elf) {
  testing_support::Run raw = testing_support::spawn({"powerpc-linux-gnu-objdump", "-d", elf.string()});
  EXPECT_EQ(raw.exit_code, 0) << raw.err;
  std::vector<DumpedInstruction> out;
  // "80003100:\t94 21 ff f0 \tstwu    r1,-16(r1)"
  std::istringstream lines(raw.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(":\t");
    // Instruction lines have some text before ":\t". Headers such as "80003100 <main>:" have no
    // tab after the colon and are dropped.
    if (colon == std::string::npos || line.find_first_not_of(' ') >= colon) continue;
    DumpedInstruction ins;
    try {
      // A prefix that is not hex throws and the line is skipped.
      ins.address = std::stoul(line.substr(0, colon), nullptr, 16);
    } catch (...) {
      continue;
    }
    const size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    std::istringstream bytes(line.substr(colon + 2, tab - colon - 2));
    std::string byte;
    int n = 0;
    while (bytes >> byte) ins.word = ins.word << 8 | std::stoul(byte, nullptr, 16), ++n;
    if (n != 4) continue;
    std::istringstream text(line.substr(tab + 1));
    text >> ins.mnemonic;
    std::getline(text, ins.operands);
    // Removes the whitespace that getline leaves between the mnemonic and the operands.
    ins.operands.erase(0, ins.operands.find_first_not_of(" \t"));
    const size_t angle = ins.operands.find(" <");
    // For a b-mnemonic whose operands end in "<...>", the target is the hex text before " <" and
    // after the last comma or space. For example, "cr7,80003120 <f+0x20>" gives 0x80003120, and
    // "80003120 <main>" has no separator, so it starts at 0.
    if (!ins.mnemonic.empty() && ins.mnemonic[0] == 'b' && angle != std::string::npos && ins.operands.back() == '>') {
      const size_t comma = ins.operands.find_last_of(", ", angle - 1);
      const size_t start = comma == std::string::npos ? 0 : comma + 1;
      ins.has_target = true;
      ins.target = std::stoul(ins.operands.substr(start, angle - start), nullptr, 16);
    }
    out.push_back(ins);
  }
  return out;
}

}  // namespace model_testing
