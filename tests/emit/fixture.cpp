/*
 * Test helpers that turn 32-bit instruction words into a parsed executable and recompiled
 * functions, and that inspect the emitted C++ text. big_endian serialises words high byte first
 * for DolBuilder. Fixture::build sends the sections through DolBuilder, Dol::parse and
 * Program::build, in that order. Fixture::emit then analyzes and emits one function from the built
 * program. lines_of and dangling_gotos read the emitted source line by line.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "recomp/emit.h"

namespace emit_testing {

// Each word becomes four bytes, most significant first, so 0x12345678 gives 12 34 56 78; each cast
// keeps only the low eight bits of its shift.
std::vector<uint8_t> big_endian(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w >> 24));
    bytes.push_back(static_cast<uint8_t>(w >> 16));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
    bytes.push_back(static_cast<uint8_t>(w));
  }
  return bytes;
}

void Fixture::build(const std::vector<Words>& text, const std::vector<Words>& data) {
  recomp::DolBuilder builder;
  for (const Words& section : text) builder.add_text(section.address, big_endian(section.words));
  for (const Words& section : data) builder.add_data(section.address, big_endian(section.words));
  // The entry point is always the start of the default text section, whichever sections were
  // passed.
  builder.entry = kText;
  std::string error;
  // ASSERT_TRUE in a void helper returns only from this helper, so a caller that goes on after a
  // failed build must check HasFatalFailure itself.
  ASSERT_TRUE(dol.parse(builder.build(), &error)) << error;
  // Reached only when the parse succeeded, because a failed ASSERT_TRUE above has already
  // returned.
  ASSERT_TRUE(program.build(dol, nullptr, config, &error)) << error;
}

std::string Fixture::emit(uint32_t address) const {
  const recomp::Function* function = program.function_at(address);
  // A missing function adds a non-fatal failure and yields an empty string, so the test keeps
  // running and its later string checks fail on their own.
  if (!function) {
    ADD_FAILURE() << "no function at " << std::hex << address;
    return {};
  }
  return recomp::emit_function(program, program.analyze(*function));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Labels and gotos are gathered per function. Each line that begins with PPC_FUNC_IMPL( closes the
// previous function, and the final check() closes the last one. A label counts only when it fills
// its whole line, as loc_ with eight uppercase hex digits and a colon. Gotos are matched anywhere
// in a line, several per line.
std::string dangling_gotos(const std::string& source) {
  static const std::regex label(R"(^(loc_[0-9A-F]{8}):$)");
  static const std::regex jump(R"(goto (loc_[0-9A-F]{8});)");
  std::string problems;
  std::set<std::string> labels;
  std::vector<std::string> gotos;
  // check reports every goto target missing from the current label set and then clears both sets,
  // so labels never carry into the next function; a goto placed before its label in the same
  // function is accepted, since the check waits for the function's end.
  auto check = [&] {
    for (const std::string& target : gotos)
      if (!labels.count(target)) problems += target + "\n";
    labels.clear();
    gotos.clear();
  };
  for (const std::string& line : lines_of(source)) {
    // Text before the first PPC_FUNC_IMPL is checked as its own group, against only the labels
    // seen there.
    if (line.rfind("PPC_FUNC_IMPL(", 0) == 0) check();
    std::smatch match;
    if (std::regex_match(line, match, label)) labels.insert(match[1]);
    for (auto it = std::sregex_iterator(line.begin(), line.end(), jump); it != std::sregex_iterator(); ++it)
      gotos.push_back((*it)[1]);
  }
  check();
  return problems;
}

}  // namespace emit_testing
