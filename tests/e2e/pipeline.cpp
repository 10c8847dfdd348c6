/*
 * Builds and runs the two sides of every end-to-end comparison. build_guest cross-compiles a
 * PowerPC program with powerpc-linux-gnu-gcc and converts the ELF to a DOL and symbol file;
 * build_native loads the package, configures the recompiler from its first game's recomp.toml,
 * recompiles the DOL into dir/<name>_generated, wraps the DOL into dir/<name>.iso, compiles every
 * source on its own thread and links dir/<name>. run_qemu runs the ELF as reference and run_native
 * runs the built game on its image. A test therefore calls build_guest first and hands its DOL and
 * symbols to build_native.
 */
#include "pipeline.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "disc/sha1.h"
#include "image_writer.h"
#include "installer/package.h"
#include "ppc_program.h"
#include "recomp/dol.h"
#include "recomp/program.h"
#include "recomp/symbols.h"

namespace e2e {
namespace fs = std::filesystem;

// Default package for build_native when BuildSettings::package is empty, and the folder whose
// game/ sources build_guest links in.
fs::path package_root() { return fs::path(VARNOK_SOURCE_DIR) / "sample"; }

namespace {

bool read_bytes(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // istreambuf_iterator copies every byte unchanged, whitespace included.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flushed stream is false if the file could not be opened or any write failed.
  return static_cast<bool>(out.flush());
}

// Wraps text in double quotes without escaping, giving string-literal -D values.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool build_native(const fs::path& dir, const std::string& name, const fs::path& dol_path, const fs::path& symbols_path,
                  const BuildSettings& settings, NativeGame* game, std::string* log) {
  // Appends the message with a newline to *log and returns false, so each step can end with return
  // fail(...).
  auto fail = [&](const std::string& text) {
    *log += text + "\n";
    return false;
  };
  installer::Package package;
  std::string error;
  const fs::path root = settings.package.empty() ? package_root() : settings.package;
  if (!installer::load_package(root, &package, &error)) return fail(error);

  // The recompiler, configured as the package build configures it.
  recomp::Config config;
  // Starts from the first game's recomp.toml, then replaces the input DOL, symbols and output
  // folder with this build's own.
  if (!config.load((package.games.at(0).dir / "recomp.toml").string(), &error)) return fail(error);
  config.dol = dol_path.string();
  config.symbols = symbols_path.string();
  const fs::path generated = dir / (name + "_generated");
  config.directory = generated.string();
  // Applied last, so the hook can override anything loaded or set above, such as sda_base in the
  // corpus test.
  if (settings.configure) settings.configure(config);
  recomp::Dol dol;
  recomp::SymbolFile symbols;
  recomp::Program program;
  // Evaluation stops at the first failing step and error holds its message; generate also fills
  // game->stats with counts such as the instructions recompiled.
  if (!dol.load(config.dol, &error) || !symbols.load(config.symbols, &error) ||
      !program.build(dol, &symbols, config, &error) ||
      !recomp::generate(program, config.directory, &game->stats, &error))
    return fail(error);
  // Recompiler warnings go to the log without failing the build.
  for (const std::string& warning : program.warnings) *log += "warning: " + warning + "\n";

  std::vector<uint8_t> dol_bytes;
  if (!read_bytes(dol_path, &dol_bytes)) return fail("cannot read " + dol_path.string());
  // The SHA-1 of the DOL file, compiled into the game as VARNOK_DOL_SHA1.
  const std::string sha1 = disc::to_hex(disc::sha1(dol_bytes.data(), dol_bytes.size()));
  game->image = dir / (name + ".iso");
  if (!write_bytes(game->image, disc::build_image(settings.game_id, settings.title, dol_bytes, {}).bytes))
    return fail("cannot write " + game->image.string());

  // Compile every source as the package build does, all at once, then link.
  std::vector<std::string> flags = {"g++"};
  // Order of arguments: the package's own flags, then the test's extra flags, then include folders
  // and the game's defines.
  flags.insert(flags.end(), package.cxx_flags.begin(), package.cxx_flags.end());
  flags.insert(flags.end(), settings.extra_cxx_flags.begin(), settings.extra_cxx_flags.end());
  flags.push_back("-I" + (package.sdk_dir / "include").string());
  flags.push_back("-I" + generated.string());
  flags.push_back("-I" + (package.sdk_dir / "games" / "common").string());
  flags.push_back("-DVARNOK_GAME_ID=" + quoted(settings.game_id));
  flags.push_back("-DVARNOK_GAME_TITLE=" + quoted(settings.title));
  flags.push_back("-DVARNOK_DOL_SHA1=" + quoted(sha1));
  // The symbol path compiled in is fixed, whatever symbols file was recompiled.
  flags.push_back("-DVARNOK_SYMBOLS=" + quoted("sdk/games/sample/config/symbols.txt"));
  std::vector<fs::path> sources;
  // Sources in order: the package's common sources, then the game's, then the generated ones.
  for (const std::string& s : package.common_sources) sources.push_back(package.sdk_dir / "games" / "common" / s);
  for (const std::string& s : package.game_sources) sources.push_back(package.games.at(0).dir / s);
  std::vector<fs::path> generated_sources;
  for (const auto& entry : fs::directory_iterator(generated))
    if (entry.path().extension() == ".cpp") generated_sources.push_back(entry.path());
  // directory_iterator gives no fixed order; sorting keeps object numbering and the link order the
  // same on every run.
  std::sort(generated_sources.begin(), generated_sources.end());
  sources.insert(sources.end(), generated_sources.begin(), generated_sources.end());
  // Recorded without "-c" and a source, so a test can recompile one generated file itself.
  game->compile_command = flags;
  game->generated_sources = generated_sources;

  const fs::path objects = dir / (name + "_obj");
  fs::create_directories(objects);
  std::vector<std::string> object_paths(sources.size());
  std::vector<testing_support::Run> runs(sources.size());
  std::vector<std::thread> workers;
  for (size_t i = 0; i < sources.size(); ++i) {
    // The index prefix keeps object files apart when two sources share a stem.
    object_paths[i] = (objects / (std::to_string(i) + "_" + sources[i].stem().string() + ".o")).string();
    std::vector<std::string> argv = flags;
    argv.insert(argv.end(), {"-c", sources[i].string(), "-o", object_paths[i]});
    // One thread per source; runs is sized before any thread starts and each thread writes only
    // its own slot, and argv is copied into the lambda because the loop's copy dies.
    workers.emplace_back([&runs, i, argv] { runs[i] = testing_support::spawn(argv); });
  }
  // Every compile is joined before any result is read, so no thread outlives runs.
  for (std::thread& t : workers) t.join();
  // The first failing source in list order is reported with its compiler output.
  for (size_t i = 0; i < sources.size(); ++i)
    if (runs[i].exit_code != 0) return fail(sources[i].string() + ":\n" + runs[i].out + runs[i].err);

  game->program = dir / name;
  std::vector<std::string> link = {"g++"};
  link.insert(link.end(), object_paths.begin(), object_paths.end());
  // Libraries follow the objects so the linker can resolve what they reference.
  link.insert(link.end(), package.link_flags.begin(), package.link_flags.end());
  link.insert(link.end(), package.system_libs.begin(), package.system_libs.end());
  link.insert(link.end(), {"-o", game->program.string()});
  const testing_support::Run linked = testing_support::spawn(link);
  if (linked.exit_code != 0) return fail("linking failed:\n" + linked.out + linked.err);
  return true;
}

testing_support::Run run_native(const NativeGame& game, const fs::path& user_dir,
                                const std::vector<std::string>& extra_args) {
  // --status 0 and the user folder come first, then extra arguments, and the image path always
  // last.
  std::vector<std::string> argv = {game.program.string(), "--user-dir", user_dir.string(), "--status", "0"};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  argv.push_back(game.image.string());
  return testing_support::spawn(argv);
}

bool build_guest(const fs::path& dir, const GuestProgram& program, GuestBuild* build, std::string* log) {
  // Relative source names resolve under tests/e2e/programs; absolute ones, like the sample game's,
  // stay as given.
  const fs::path programs = fs::path(VARNOK_SOURCE_DIR) / "tests" / "e2e" / "programs";
  const fs::path game = package_root() / "game";
  build->elf = dir / (program.name + ".elf");
  build->dol = dir / (program.name + ".dol");
  build->symbols = dir / (program.name + ".symbols.txt");
  std::vector<std::string> argv = {"powerpc-linux-gnu-gcc"};
  const std::vector<std::string>& base = ppc_testing::base_flags();
  argv.insert(argv.end(), base.begin(), base.end());
  // Switches compile to compare-and-branch chains rather than tables of addresses.
  argv.push_back("-fno-jump-tables");
  argv.push_back("-Wl,--build-id=none");  // no note section below the console's RAM
  argv.insert(argv.end(), program.flags.begin(), program.flags.end());
  argv.push_back("-I" + game.string());
  // A program with its own start code, such as sdata, leaves the shared start.S out.
  if (!program.own_start) argv.push_back((game / "start.S").string());
  argv.push_back((game / "print.c").string());
  for (const std::string& source : program.sources)
    argv.push_back(fs::path(source).is_absolute() ? source : (programs / source).string());
  // libgcc comes after the sources so the helpers they call resolve.
  argv.insert(argv.end(), {"-lgcc", "-o", build->elf.string()});
  const testing_support::Run run = testing_support::spawn(argv);
  *log += run.out + run.err;
  if (run.exit_code != 0) return false;
  // The DOL and symbol file are made only from a successfully linked ELF.
  return ppc_testing::elf_to_dol(build->elf, build->dol, build->symbols, log);
}

testing_support::Run run_qemu(const fs::path& elf) { return testing_support::spawn({"qemu-ppc", elf.string()}); }

}  // namespace e2e
