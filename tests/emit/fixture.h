// Small programs for the emitter tests: instruction words placed in one text section at
// 0x80003100, functions given as configuration entries, an optional data section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recomp/analysis.h"
#include "recomp/config.h"
#include "recomp/dol.h"
#include "recomp/program.h"

namespace emit_testing {

inline constexpr uint32_t kText = 0x80003100;

struct Words {
  uint32_t address = kText;
  std::vector<uint32_t> words;
};

// Owns everything a Program points at, so that it can be returned from a helper.
struct Fixture {
  recomp::Dol dol;
  recomp::Config config;
  recomp::Program program;

  // Builds the executable from the text (and data) sections and the program from config,
  // which must already hold the [[function]] entries. Fails the calling test on error.
  void build(const std::vector<Words>& text, const std::vector<Words>& data = {});

  // The emitted text of the function that starts at address.
  std::string emit(uint32_t address) const;
};

std::vector<uint8_t> big_endian(const std::vector<uint32_t>& words);

// Every line of text.
std::vector<std::string> lines_of(const std::string& text);

// Checks that every goto in a generated source names a label defined in the same function;
// returns the offending gotos as text, empty when all is well.
std::string dangling_gotos(const std::string& source);

}  // namespace emit_testing
