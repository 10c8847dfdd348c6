// The whole way from a PowerPC program to a running native game, as a package build
// takes it: recompile the DOL with the project's recompiler, compile the generated
// sources with the sample package's runtime (its package.toml flags and sources, the
// real game main), wrap the DOL into a disc image, and run the result; and the same
// program under qemu-ppc as the reference.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "recomp/config.h"
#include "recomp/generate.h"
#include "support/spawn.h"

namespace e2e {

struct NativeGame {
  std::filesystem::path program;
  std::filesystem::path image;  // the disc image holding the DOL
  recomp::GenerateStats stats;
  // How the generated sources were compiled: the compiler and its arguments up to "-c".
  std::vector<std::string> compile_command;
  std::vector<std::filesystem::path> generated_sources;
};

struct BuildSettings {
  // The package whose runtime and flags build the game; empty: the sample package of the
  // source tree (package_root()).
  std::filesystem::path package;
  std::string game_id = "VE2E01";
  std::string title = "Varnok end-to-end test";
  std::vector<std::string> extra_cxx_flags;
  // Adjusts the recompiler configuration (small-data bases, jump tables, ...).
  std::function<void(recomp::Config&)> configure;
};

// Recompiles dol (with its symbol file) into dir/generated and builds dir/<name> with the
// package runtime; writes the disc image dir/<name>.iso. False with the steps' output in
// *log on failure.
bool build_native(const std::filesystem::path& dir, const std::string& name, const std::filesystem::path& dol,
                  const std::filesystem::path& symbols, const BuildSettings& settings, NativeGame* game,
                  std::string* log);

// Runs the built game on its image with a user folder inside dir.
testing_support::Run run_native(const NativeGame& game, const std::filesystem::path& user_dir,
                                const std::vector<std::string>& extra_args = {});

// Runs the ELF under qemu-ppc.
testing_support::Run run_qemu(const std::filesystem::path& elf);

// The sample package folder in the source tree (holding sdk/).
std::filesystem::path package_root();

}  // namespace e2e

namespace e2e {

// A PowerPC program of the corpus: sources under tests/e2e/programs (or full paths).
struct GuestProgram {
  std::string name;
  std::vector<std::string> sources;
  std::vector<std::string> flags = {};  // extra compiler flags
  bool own_start = false;          // brings its own _start and system calls
};

struct GuestBuild {
  std::filesystem::path elf, dol, symbols;
};

// Compiles and links the program for the console's addresses (text at 0x80003100, no C
// library, libgcc for the helpers the compiler calls), then converts it to a DOL and a
// symbol file.
bool build_guest(const std::filesystem::path& dir, const GuestProgram& program, GuestBuild* build, std::string* log);

}  // namespace e2e
