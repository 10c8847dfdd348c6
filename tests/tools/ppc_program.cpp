/*
 * Writes a program's sources into a folder, compiles and links them with powerpc-linux-gnu-gcc
 * under the shared flags, then converts the ELF through the converter named by VARNOK_ELF2DOL.
 * Each tool's output is appended to the log.
 */
#include "ppc_program.h"

#include "support/spawn.h"
#include "support/temp_dir.h"

namespace ppc_testing {

const std::vector<std::string>& base_flags() {
  // Built once on the first call; the returned reference stays valid for the whole run.
  static const std::vector<std::string> flags = {"-mcpu=750", "-O2", "-ffreestanding", "-nostdlib",
                                                 "-static", "-fno-pic", "-Wl,-Ttext=0x80003100",
                                                 "-Wl,--build-id=none"};
  return flags;
}

bool elf_to_dol(const std::filesystem::path& elf, const std::filesystem::path& dol,
                const std::filesystem::path& symbols, std::string* log) {
  testing_support::Run run = testing_support::spawn({VARNOK_ELF2DOL, elf.string(), dol.string(), symbols.string()});
  if (log) *log += run.out + run.err;
  return run.exit_code == 0;
}

bool build_program(const std::filesystem::path& dir, const std::string& name,
                   const std::vector<SourceFile>& sources, const std::vector<std::string>& extra_flags,
                   Program* program, std::string* log) {
  program->elf = dir / (name + ".elf");
  program->dol = dir / (name + ".dol");
  program->symbols = dir / (name + ".symbols.txt");
  std::vector<std::string> argv = {"powerpc-linux-gnu-gcc"};
  // Base flags come first, then the extra ones, then the source paths and -o.
  argv.insert(argv.end(), base_flags().begin(), base_flags().end());
  argv.insert(argv.end(), extra_flags.begin(), extra_flags.end());
  for (const SourceFile& source : sources) {
    testing_support::write_text(dir / source.name, source.text);
    argv.push_back((dir / source.name).string());
  }
  argv.push_back("-o");
  argv.push_back(program->elf.string());
  // Runs inside dir, so paths relative to it resolve there.
  testing_support::Run run = testing_support::spawn(argv, dir.string());
  if (log) *log += run.out + run.err;
  if (run.exit_code != 0) return false;
  // Conversion runs only once linking has succeeded.
  return elf_to_dol(program->elf, program->dol, program->symbols, log);
}

}  // namespace ppc_testing
