// The build pipeline with the real cross compiler, the real runtime headers and the
// real host compiler, on a package made here.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "disc/image.h"
#include "installer/build.h"
#include "installer/compiler.h"
#include "installer/remove_inside.h"
#include "installer/writable.h"
#include "os/file_lock.h"
#include "ppc_program.h"
#include "recomp/symbols.h"
#include "support/disc_writer.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The game's runtime entry for these tests: answers --version, and shows that the
// defines arrive as the exact texts.
const char* kMain = R"(#include <cstdio>
#include "ppc_recomp_shared.h"
int main(int argc, char** argv) {
  if (argc > 1) {
    std::printf("Varnok 1.0.4: %s|%s|%s|%s|%u\n", VARNOK_GAME_TITLE, VARNOK_GAME_ID, VARNOK_DOL_SHA1,
                VARNOK_SYMBOLS, static_cast<unsigned>(guest::g_module.function_count));
  }
  return 0;
}
)";

// The guest program built for the console: _start calls sum, which calls twice, so the symbol file
// lists _start and twice among its functions, which a later case looks up by name.
const char* kGuest = R"(
int twice(int x) { return 2 * x; }
int sum(const int* v, int n) { int s = 0; for (int i = 0; i < n; ++i) s += twice(v[i]); return s; }
static int data[4] = {1, 2, 3, 4};
void _start(void) { sum(data, 4); for (;;) {} }
)";

// Builds a complete package in a temporary folder: the sample SDK's headers, a runtime main that
// prints the defines, a guest executable with its symbol file, a recompiler config and one own
// source, plus a disc whose executable is the guest's. The game's dol_sha1 is read from that disc,
// so install_game accepts it unless a case changes it.
struct Pipeline {
  TempDir dir;
  fs::path root = dir / "pkg";
  installer::Package package;
  std::string image;
  std::vector<std::string> messages;
  std::vector<double> fractions;
  // Every message and every progress fraction is recorded, so cases can check the order of the
  // steps and the number of progress steps.
  installer::Reporter reporter{[this](const std::string& m) { messages.push_back(m); },
                               [this](double f) { fractions.push_back(f); }};

  explicit Pipeline(const std::string& title = "Tarnello") {
    fs::create_directories(root / "sdk");
    // The copied headers supply ppc_recomp_shared.h, which kMain includes.
    fs::copy(VARNOK_SAMPLE_SDK "/include", root / "sdk" / "include", fs::copy_options::recursive);
    write_text(root / "sdk" / "games" / "common" / "main.cpp", kMain);
    ppc_testing::Program guest;
    std::string log;
    EXPECT_TRUE(ppc_testing::build_program(dir / "guest", "guest", {{"guest.c", kGuest}}, {"-fno-jump-tables"},
                                           &guest, &log))
        << log;
    const auto game_dir = root / "sdk" / "games" / "tl1";
    fs::create_directories(game_dir / "config");
    fs::copy_file(guest.symbols, game_dir / "config" / "symbols.txt");
    // file_count = 3 splits the recompiled code into the three files ppc_recomp.0 to ppc_recomp.2
    // that appear as objects after a build.
    write_text(game_dir / "recomp.toml", "[output]\nfile_count = 3\n");
    write_text(game_dir / "own.cpp", "int own_source_marker = 1;\n");
    image = (dir / "images" / "tl1.iso").string();
    // The disc holds the guest's executable as its main.dol, under id GZXE01.
    write_disc(image, "GZXE01", read_bytes(guest.dol), {});
    disc::Image disc;
    // Opened only to take the digest of its main.dol for the game entry.
    EXPECT_TRUE(disc.open(image, nullptr));

    package.root = root;
    package.sdk_dir = root / "sdk";
    package.version = "1.0.4";
    package.cxx_flags = {"-std=c++20", "-O0", "-w"};
    package.common_sources = {"main.cpp"};
    package.game_sources = {"own.cpp"};
    package.games = {{game_dir, "GZXE01", title, disc::dol_sha1(disc), "varnok-tl1"}};
  }

  static std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::string text = read_text(path);
    return {text.begin(), text.end()};
  }
  const installer::GameInfo& game() const { return package.games[0]; }
  // Every build here uses g++ from PATH as the host compiler, without going through find_compiler.
  bool build(const installer::BuildOptions& options, std::string* error) {
    return installer::install_game(package, game(), image, "g++", options, reporter, error);
  }
};

}  // namespace

TEST(Pipeline, BuildsInstallsAndRemembers) {
  // The title carries a quote, a backslash and a UTF-8 é, so the run's output shows whether the
  // define arrives byte for byte.
  Pipeline p("Tar\"nel\\lo \xC3\xA9");  // a quote and a backslash reach the program unchanged
  installer::BuildOptions options;
  options.jobs = 4;
  options.keep_build = true;
  std::string error;
  // jobs = 4 shows up in the compile message; keep_build leaves the build folder in place for the
  // object checks.
  ASSERT_TRUE(p.build(options, &error)) << error;

  const fs::path program = p.root / "varnok-tl1";
  auto run = spawn({program.string(), "--version"});
  EXPECT_EQ(run.out, "Varnok 1.0.4: Tar\"nel\\lo \xC3\xA9|GZXE01|" + p.game().dol_sha1 +
                         "|sdk/games/tl1/config/symbols.txt|" + "3\n");
  EXPECT_TRUE(installer::is_installed(p.package, p.game()));

  // One object per source, named by its position and stem; main.dol is gone.
  const fs::path obj = p.root / "build" / "GZXE01" / "obj";
  // Names are position_stem.o in source order: common sources, game sources, then the generated
  // mapping and recompiled files; six in all, matching the compile message.
  for (const char* name : {"0_main.o", "1_own.o", "2_ppc_func_mapping.o", "3_ppc_recomp.0.o", "4_ppc_recomp.1.o",
                           "5_ppc_recomp.2.o"})
    EXPECT_TRUE(fs::exists(obj / name)) << name;
  EXPECT_FALSE(fs::exists(p.root / "build" / "GZXE01" / "main.dol"));
  EXPECT_EQ(p.messages.front(), "Reading " + p.image);
  EXPECT_EQ(p.messages[1], "Recompiling " + p.game().title);
  EXPECT_EQ(p.messages[2], "Compiling 6 files (4 at a time)");
  EXPECT_EQ(p.messages[3], "Linking");
  EXPECT_EQ(p.messages.back(), p.game().title + " is ready: " + program.string());
  // Only the count and the two ends are fixed: 0 at the start and 1 at the end.
  ASSERT_EQ(p.fractions.size(), 7u);
  EXPECT_EQ(p.fractions.front(), 0.0);
  EXPECT_EQ(p.fractions.back(), 1.0);
  // The image's path is written into user/images.toml, where find_images looks for remembered
  // images.
  EXPECT_NE(read_text(p.root / "user" / "images.toml").find(p.image), std::string::npos);

  // Without --keep-build the build folder goes.
  options.keep_build = false;
  ASSERT_TRUE(p.build(options, &error)) << error;
  EXPECT_FALSE(fs::exists(p.root / "build" / "GZXE01"));
}

TEST(Pipeline, ACompileFailureLeavesTheInstalledProgramAlone) {
  Pipeline p;
  // Marker contents for an earlier program; the failed build must leave them untouched.
  write_text(p.root / "varnok-tl1", "the program built before");
  write_text(p.root / "sdk" / "games" / "tl1" / "own.cpp", "this is not C++;\n");
  std::string error;
  EXPECT_FALSE(p.build({}, &error));
  // The error starts with the failing source's path, followed by the compiler's own output.
  const std::string head = "compiling failed: " + (p.root / "sdk" / "games" / "tl1" / "own.cpp").string() + ":\n";
  EXPECT_EQ(error.substr(0, head.size()), head) << error;
  EXPECT_NE(error.find("error"), std::string::npos);
  EXPECT_EQ(read_text(p.root / "varnok-tl1"), "the program built before");
  // No Linking message appears, so the build stopped at the compile step.
  EXPECT_EQ(std::find(p.messages.begin(), p.messages.end(), "Linking"), p.messages.end());
}

TEST(Pipeline, RefusedBeforeAnythingIsBuilt) {
  {
    Pipeline p;
    // A digest other than the image's, so the release check refuses before anything is compiled.
    p.package.games[0].dol_sha1 = std::string(40, '0');
    std::string error, digest;
    EXPECT_FALSE(p.build({}, &error));
    EXPECT_NE(error.find(": its main.dol (SHA-1 "), std::string::npos);
    EXPECT_NE(error.find(") is not the supported release of Tarnello (SHA-1 " + std::string(40, '0') + ")"),
              std::string::npos);
  }
  {
    Pipeline p;  // another build of the same game holds the lock
    os::FileLock other;
    fs::create_directories(p.root / "build");
    // The build lock is one file per game under build/, named by the game's id.
    ASSERT_EQ(other.try_lock(p.root / "build" / ".lock-GZXE01"), os::FileLock::Result::Taken);
    std::string error;
    EXPECT_FALSE(p.build({}, &error));
    EXPECT_EQ(error, "another build of Tarnello is running right now; run this one again when that one has finished");
  }
  {
    Pipeline p;
    // A flag already set before the build starts ends it with "cancelled" and nothing built.
    std::atomic<bool> cancel{true};
    installer::BuildOptions options;
    options.cancel = &cancel;
    std::string error;
    EXPECT_FALSE(p.build(options, &error));
    EXPECT_EQ(error, "cancelled");
  }
}

TEST(Pipeline, WorkFoldersThatLeadElsewhereAndLocksThatCannotBeTakenAreRefused) {
  {
    Pipeline p;  // build/ is a link to a folder of the user's
    write_text(p.dir / "mine" / "GZXE01" / "keep.txt", "precious");
    // build/ becomes a link to a user folder holding a GZXE01 folder, the very folder a build
    // would empty.
    fs::create_directory_symlink(p.dir / "mine", p.root / "build");
    const std::string refusal = (p.root / "build").string() + " is a link to " + (p.dir / "mine").string() +
                                ": Varnok empties and writes its work folders, so build must be a folder inside " +
                                p.root.string() + "; remove it (or move it away) and run again";
    std::string error;
    EXPECT_FALSE(p.build({}, &error));
    EXPECT_EQ(error, refusal);
    // check_writable gives the same refusal without building anything.
    EXPECT_FALSE(installer::check_writable(p.root, &error));
    EXPECT_EQ(error, refusal);
    EXPECT_EQ(read_text(p.dir / "mine" / "GZXE01" / "keep.txt"), "precious");
    // The user's folder still holds exactly its two entries, the GZXE01 folder and keep.txt.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(p.dir / "mine"), {}), 2);
  }
  {
    Pipeline p;  // toolchain/ too, even when it holds the compiler the package names
    write_text(p.dir / "tools" / "tc" / "bin" / "g++", "#!/bin/sh\n");
    // The link is refused even though the compiler it leads to exists, so the unreachable address
    // is never needed.
    fs::create_directory_symlink(p.dir / "tools", p.root / "toolchain");
    p.package.toolchain_url = "https://example.invalid/tc.zip";
    p.package.toolchain_dir = "tc";
    p.package.toolchain_cxx = "bin/g++";
    std::string compiler, error;
    EXPECT_FALSE(installer::find_compiler(p.package, "", p.reporter, &compiler, &error));
    // rfind at position 0 checks that the error starts with this text.
    EXPECT_EQ(error.rfind((p.root / "toolchain").string() + " is a link to ", 0), 0u) << error;
    // compiler stays empty when the search fails.
    EXPECT_EQ(compiler, "");
  }
  {
    Pipeline p;  // the lock file of the build cannot be taken
    // A folder where the lock file should be makes the lock fail, with the system's reason in
    // parentheses.
    fs::create_directories(p.root / "build" / ".lock-GZXE01");
    std::string error;
    EXPECT_FALSE(p.build({}, &error));
    EXPECT_EQ(error, "cannot lock " + (p.root / "build" / ".lock-GZXE01").string() +
                         " (Is a directory), which keeps two builds of Tarnello apart; remove whatever is in its "
                         "place and build again");
  }
}

TEST(Pipeline, SymbolWarningsKeepTheReportAndAMissingEntryFunctionFailsTheBuild) {
  Pipeline p;
  const fs::path symbols_path = p.game().dir / "config" / "symbols.txt";
  // Splits the guest's symbol file into the _start line and all the other lines, serialising each
  // symbol alone, and keeps twice's address.
  recomp::SymbolFile symbols;
  ASSERT_TRUE(symbols.load(symbols_path.string(), nullptr));
  std::string start_line, other_lines;
  uint32_t twice = 0;
  for (const recomp::Symbol& symbol : symbols.symbols) {
    recomp::SymbolFile one;
    one.symbols = {symbol};
    (symbol.name == "_start" ? start_line : other_lines) += one.serialize();
    if (symbol.name == "twice") twice = symbol.address;
  }
  ASSERT_FALSE(start_line.empty());
  ASSERT_NE(twice, 0u);
  const fs::path kept = p.root / "user" / "logs" / "recomp-report-GZXE01.txt";

  // A second function where another starts: built, with the report kept and said so.
  char twin[96];
  // Adds a function named twin at twice's address with a declared size, the case the recompiler
  // reports as a warning.
  std::snprintf(twin, sizeof twin, "twin = .text:0x%08X; // type:function size:0x4\n", twice);
  // _start comes last, which the carriage-return case below also relies on.
  write_text(symbols_path, other_lines + start_line + twin);
  std::string error;
  ASSERT_TRUE(p.build({}, &error)) << error;
  EXPECT_NE(std::find(p.messages.begin(), p.messages.end(),
                      "The recompiler noted 1 warning about the executable; its report is kept in " + kept.string()),
            p.messages.end());
  // The kept report names both functions and the address they share.
  EXPECT_NE(read_text(kept).find("functions twice and twin both start at "), std::string::npos) << read_text(kept);

  // Lines that end in carriage returns alone read as one, and the entry point's function
  // (on the last of them) is lost: the build fails instead of making a game that cannot start.
  std::string one_line = other_lines + start_line;
  std::replace(one_line.begin(), one_line.end(), '\n', '\r');
  write_text(symbols_path, one_line);
  write_text(p.root / "varnok-tl1", "the program built before");
  EXPECT_FALSE(p.build({}, &error));
  // The error names the entry address, the image and the symbol file that must be fixed.
  EXPECT_EQ(error.rfind("no recompiled function starts at the entry point ", 0), 0u) << error;
  EXPECT_NE(error.find(" of " + p.image + "'s main.dol: " + symbols_path.string() + " must give a function there"),
            std::string::npos)
      << error;
  // The report is kept even though this build fails.
  EXPECT_NE(read_text(kept).find("line 1: a carriage return inside the line"), std::string::npos);
  // The earlier program survives the failed build.
  EXPECT_EQ(read_text(p.root / "varnok-tl1"), "the program built before");

  // A build without warnings takes the old report away.
  write_text(symbols_path, other_lines + start_line);
  ASSERT_TRUE(p.build({}, &error)) << error;
  // Once a build has no warnings, the report from the failed run is deleted.
  EXPECT_FALSE(fs::exists(kept));
}

TEST(Pipeline, AFullDiskIsNamedInOneSentence) {
  Pipeline p;
  // The compiler's own write of its dependency file meets a full device.
  p.package.cxx_flags.insert(p.package.cxx_flags.end(), {"-MD", "-MF", "/dev/full"});
  installer::BuildOptions options;
  // With one job, main.cpp, the first source, is the one that meets the full device.
  options.jobs = 1;
  std::string error;
  EXPECT_FALSE(p.build(options, &error));
  // The message names the source and the object and adds advice after the system's error text.
  EXPECT_EQ(error, "compiling " + (p.root / "sdk" / "games" / "common" / "main.cpp").string() + " into " +
                       (p.root / "build" / "GZXE01" / "obj" / "0_main.o").string() +
                       " failed: No space left on device (free some space and build again)");
}

TEST(Pipeline, ACancelDuringTheCompileStep) {
  Pipeline p;
  std::atomic<bool> cancel{false};
  installer::BuildOptions options;
  options.cancel = &cancel;
  options.jobs = 1;
  // The first compile result sets the flag: the build ends with "cancelled", not a failure.
  p.reporter.progress = [&](double fraction) {
    // The first progress call carries 0, so the flag is set only by the first compile result.
    if (fraction > 0) cancel = true;
  };
  std::string error;
  EXPECT_FALSE(p.build(options, &error));
  EXPECT_EQ(error, "cancelled");
  // After a cancel, no program is installed.
  EXPECT_FALSE(fs::exists(p.root / "varnok-tl1"));
}

TEST(RemoveInside, OnlyStrictlyInsideItsFolder) {
  TempDir dir;
  write_text(dir / "build" / "GZXE01" / "obj" / "a.o", "x");
  write_text(dir / "keep" / "saves.bin", "precious");
  fs::create_directory_symlink(dir / "keep", dir / "build" / "link");
  // The folder itself and its parent are refused, with remove_inside returning false.
  EXPECT_FALSE(installer::remove_inside(dir / "build", dir / "build"));
  EXPECT_FALSE(installer::remove_inside(dir / "build", dir / "build" / ".."));
  // A sibling reached through .. is outside the folder and is refused too.
  EXPECT_FALSE(installer::remove_inside(dir / "build", dir / "build" / ".." / "keep"));
  // A path through a link inside the folder leads outside it, so it is refused.
  EXPECT_FALSE(installer::remove_inside(dir / "build", dir / "build" / "link" / "saves.bin"));
  EXPECT_TRUE(installer::remove_inside(dir / "build", dir / "build" / "link"));  // the link itself
  // An ordinary folder inside is removed together with its contents.
  EXPECT_TRUE(installer::remove_inside(dir / "build", dir / "build" / "GZXE01"));
  EXPECT_FALSE(fs::exists(dir / "build" / "GZXE01"));
  // Removing the link left its target alone.
  EXPECT_EQ(read_text(dir / "keep" / "saves.bin"), "precious");
}

TEST(Pipeline, VarnokCliGoesOnWithTheNextGameAfterAFailedOne) {
  Pipeline p;
  // Two games from the same executable, told apart by their disc ids; the first one's
  // own source does not compile.
  const auto broken = p.root / "sdk" / "games" / "broken";
  // The broken game is a copy of tl1, with the same symbols and recompiler config.
  fs::copy(p.root / "sdk" / "games" / "tl1", broken, fs::copy_options::recursive);
  write_text(broken / "own.cpp", "this is not C++;\n");
  const std::string digest = p.game().dol_sha1;
  // Both game files share one digest; only the id, title and executable differ.
  write_text(broken / "game.toml", "id = 'GZXE02'\ntitle = 'Broken'\ndol_sha1 = '" + digest +
                                       "'\nexecutable = 'varnok-tl2'\n");
  write_text(p.root / "sdk" / "games" / "tl1" / "game.toml",
             "id = 'GZXE01'\ntitle = 'Tarnello'\ndol_sha1 = '" + digest + "'\nexecutable = 'varnok-tl1'\n");
  // broken is listed first, so varnok-cli meets its failure before it builds tl1.
  write_text(p.root / "sdk" / "package.toml",
             "version = '1.0.4'\ngames = ['broken', 'tl1']\n[build]\ncxx_flags = ['-std=c++20', '-O0', '-w']\n"
             "common_sources = ['main.cpp']\ngame_sources = ['own.cpp']\n");
  write_text(p.root / "varnok-tl2", "the program built before");
  const auto disc2 = Pipeline::read_bytes(p.image);
  std::vector<std::uint8_t> relabelled = disc2;
  // Byte 5 is the last character of the disc header's six-character id, so the copy reads GZXE02
  // and is matched to the broken game by its header.
  relabelled[5] = '2';
  write_bytes(p.root / "ISO" / "broken.iso", relabelled);
  fs::copy_file(p.image, p.root / "ISO" / "tl1.iso");
  // A copy inside the package, run with no image arguments, so it finds both images in ISO.
  fs::copy_file(VARNOK_CLI, p.root / "varnok-cli");

  auto run = spawn({(p.root / "varnok-cli").string(), "--cxx", "g++", "--jobs", "2"});
  // Exit code 1 because one game failed, even though the other was built.
  EXPECT_EQ(run.exit_code, 1);
  const std::string failed = "\ncompiling failed: " + (broken / "own.cpp").string() + ":\n";
  // stderr begins with a newline and then the compile failure of the broken game.
  EXPECT_EQ(run.err.rfind(failed, 0), 0u) << run.err;
  // The ready line begins with a carriage return, going back to the start of the progress line.
  EXPECT_NE(run.out.find("\rTarnello is ready: " + (p.root / "varnok-tl1").string() + "\n"), std::string::npos)
      << run.out;
  // Progress is printed as a percentage that reaches 100%.
  EXPECT_NE(run.out.find("\r  100%"), std::string::npos);
  // No "Done." is printed when any game failed.
  EXPECT_EQ(run.out.find("Done."), std::string::npos);
  // The failed game's earlier program is left as it was.
  EXPECT_EQ(read_text(p.root / "varnok-tl2"), "the program built before");
}
