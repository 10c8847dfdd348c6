#include <chrono>
#include <system_error>

#include "installer/build.h"
#include "installer/process.h"
#include "os/utf8.h"

namespace installer {
namespace {

// A program that ignores --version must not hang a build or a scan for ever.
constexpr std::chrono::seconds kVersionTimeLimit{30};

}  // namespace

std::filesystem::path installed_program(const Package& package, const GameInfo& game) {
  return package.root / (game.executable + package.executable_suffix);
}

bool is_installed(const Package& package, const GameInfo& game) {
  const std::filesystem::path program = installed_program(package, game);
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) return false;
  ProcessResult result = run_process({os::utf8(program), "--version"}, "", kVersionTimeLimit);
  if (result.exit_code != 0) return false;
  const std::string expected = "Varnok " + package.version + ":";
  return result.output.compare(0, expected.size(), expected) == 0;
}

}  // namespace installer
