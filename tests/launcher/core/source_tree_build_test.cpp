// The rules of a source-tree build: the CMake programs and commands, ninja's progress,
// the output split into lines, and main.dol put in place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "disc/sha1.h"
#include "launcher/core/output_lines.h"
#include "launcher/core/source_tree_build.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;
using Lines = std::vector<std::string>;

// Builds a game whose program lies in build/<build_name>/games/sample, so the build folder's name
// is what cmake_commands uses as the preset. The test at 256 passes "linux-release" and gets that
// preset back. Only id, title, executable, dir and exe are set.
launcher::HomeGame tree_game(const fs::path& home, const std::string& build_name) {
  launcher::HomeGame game;
  game.info.id = "VSMP01";
  game.info.title = "Varnok Sample";
  game.info.executable = "varnok-sample";
  game.info.dir = home / "games" / "sample";
  game.exe = home / "build" / build_name / "games" / "sample" / "varnok-sample";
  return game;
}

// Mode 0755 makes the script executable, which is what find_cmake_tools looks for. The plain cmake
// written at 267 lacks it and is passed over.
void write_program(const fs::path& path) {
  write_text(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), 0755);
}

TEST(OutputLines, ComeOutWholeWhateverPiecesThePipeHandsOver) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    Lines lines;
  };
  // Each case hands its pieces in order to one carry string. take_lines returns only the lines its
  // pieces finished and keeps the unfinished tail in carry. take_rest then turns that tail into a
  // last line. Between them, one CR before an LF is taken off, empty lines are dropped and a lone
  // trailing CR yields nothing.
  const Case cases[] = {
      {"CR LF line ends, the last line without one", {"abc\r\ndef"}, {"abc", "def"}},
      {"CR and LF in two reads", {"abc\r", "\ndef\n"}, {"abc", "def"}},
      {"a line in three reads", {"[1/", "2] cc", " -c a.cpp\n"}, {"[1/2] cc -c a.cpp"}},
      {"empty lines dropped", {"\n\r\n\nx\n\n", "\r\n"}, {"x"}},
      {"only one CR taken off", {"a\r\r\n"}, {"a\r"}},
      {"a character split between reads", {"caf\xc3", "\xa9\n"}, {"caf\xc3\xa9"}},
      {"nothing after the last line feed", {"a\nb\n"}, {"a", "b"}},
      {"a lone CR at the end is no line", {"a\n\r"}, {"a"}},
  };
  for (const Case& c : cases) {
    // A fresh carry for each case, so a tail left by one case cannot join the next case's first
    // line.
    std::string carry;
    Lines lines;
    for (const std::string& piece : c.pieces)
      for (std::string& line : launcher::take_lines(&carry, piece)) lines.push_back(std::move(line));
    for (std::string& line : launcher::take_rest(&carry)) lines.push_back(std::move(line));
    EXPECT_EQ(lines, c.lines) << c.name;
    // After take_rest nothing may stay behind, even when the input ended inside a CR LF pair.
    EXPECT_TRUE(carry.empty()) << c.name;
  }
}

TEST(NinjaProgress, ReadsOnlyAWholeCountAtTheStartOfTheLine) {
  struct Case {
    const char* line;
    double fraction;
  };
  // The fraction is done over total, so "[12/480]" gives 12 / 480 = 0.025. Any line that does not
  // begin with "[digits/digits]" gives -1. So do a zero total and a count too large to read.
  const Case cases[] = {
      {"[12/480] Building CXX object a.o", 0.025},
      {"[3/4]", 0.75},
      {"[4/4] Linking CXX executable x", 1.0},
      {"[0/7] Re-running CMake", 0.0},
      {"[3/0] nothing to do", -1},
      {"[3/4 and a blank", -1},
      {"[3/4", -1},
      {" [3/4] indented", -1},
      {"[/4]", -1},
      {"[a/4]", -1},
      {"-- Configuring done", -1},
      {"", -1},
      {"[99999999999/4]", -1},
  };
  // EXPECT_DOUBLE_EQ allows a few units of rounding, since 0.025 cannot be held exactly.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(launcher::ninja_progress(c.line), c.fraction) << c.line;
}

TEST(CMakeCommands, ConfigureFromThePresetUnlessTheBuildFolderHasACache) {
  TempDir dir;
  const fs::path home = dir.path();
  const launcher::HomeGame game = tree_game(home, "clang-cl");
  const std::string build = (home / "build" / "clang-cl").string();
  const Lines build_command = {"/usr/bin/cmake", "--build", build, "--target", "varnok-sample"};

  launcher::CMakeCommands plan = launcher::cmake_commands(home, game, "/usr/bin/cmake", "/usr/bin/ninja");
  EXPECT_EQ(plan.build_folder, home / "build" / "clang-cl");
  ASSERT_EQ(plan.commands.size(), 2u);
  EXPECT_EQ(plan.commands[0], (Lines{"/usr/bin/cmake", "--preset", "clang-cl", "-DVARNOK_BUILD_GAMES=ON",
                                     "-DCMAKE_MAKE_PROGRAM=/usr/bin/ninja"}));
  EXPECT_EQ(plan.commands[1], build_command);

  plan = launcher::cmake_commands(home, game, "/usr/bin/cmake", "");
  EXPECT_EQ(plan.commands[0], (Lines{"/usr/bin/cmake", "--preset", "clang-cl", "-DVARNOK_BUILD_GAMES=ON"}));

  // A folder of that name is no cache.
  fs::create_directories(home / "build" / "clang-cl" / "CMakeCache.txt");
  plan = launcher::cmake_commands(home, game, "/usr/bin/cmake", "/usr/bin/ninja");
  // A directory named CMakeCache.txt is not taken for a cache, so the preset is still used.
  EXPECT_EQ(plan.commands[0][1], "--preset");

  fs::remove(home / "build" / "clang-cl" / "CMakeCache.txt");
  // A regular file, even an empty one, counts as a cache. CMake is then pointed at the tree and
  // the existing folder with -S and -B, without the preset or the make program, though ninja was
  // given.
  write_text(home / "build" / "clang-cl" / "CMakeCache.txt", "");
  plan = launcher::cmake_commands(home, game, "/usr/bin/cmake", "/usr/bin/ninja");
  EXPECT_EQ(plan.commands[0], (Lines{"/usr/bin/cmake", "-S", home.string(), "-B", build, "-DVARNOK_BUILD_GAMES=ON"}));
  EXPECT_EQ(plan.commands[1], build_command);

  // The folder that holds the game's newest program names the preset.
  plan = launcher::cmake_commands(home, tree_game(home, "linux-release"), "cmake", "");
  // The build folder comes from the path of the game's program, not from a fixed name.
  EXPECT_EQ(plan.build_folder, home / "build" / "linux-release");
  EXPECT_EQ(plan.commands[0], (Lines{"cmake", "--preset", "linux-release", "-DVARNOK_BUILD_GAMES=ON"}));
}

TEST(CMakeTools, AreFoundOnTheSearchPathAndPutFirstOnItForCMake) {
  TempDir dir;
  const fs::path tools = dir / "tools";
  const fs::path other = dir / "other";
  write_program(tools / "cmake");
  write_program(tools / "ninja");
  write_program(other / "ninja");
  write_text(dir / "plain" / "cmake", "");  // not executable

  // Entries are tried in order and the leading empty one is skipped. The first executable cmake
  // and the first executable ninja win, so tools' ninja is taken over other's.
  launcher::CMakeTools found = launcher::find_cmake_tools(":" + (dir / "plain").string() + ":" + tools.string() + ":" +
                                                          other.string());
  EXPECT_EQ(found.cmake, (tools / "cmake").string());
  EXPECT_EQ(found.make_program, (tools / "ninja").string());

  found = launcher::find_cmake_tools(other.string());
  EXPECT_EQ(found.cmake, "cmake");  // started by name, so that the start fails with the system's reason
  EXPECT_EQ(found.make_program, (other / "ninja").string());

  found = launcher::find_cmake_tools("");
  EXPECT_EQ(found.cmake, "cmake");
  // With no ninja anywhere, make_program is empty; cmake_commands then adds no
  // -DCMAKE_MAKE_PROGRAM.
  EXPECT_EQ(found.make_program, "");

  // The folder holding cmake is put before the existing search path; an empty path yields that
  // folder alone.
  EXPECT_EQ(launcher::search_path_with(tools / "cmake", "/usr/bin:/bin"), tools.string() + ":/usr/bin:/bin");
  EXPECT_EQ(launcher::search_path_with(tools / "cmake", ""), tools.string());
}

// prepare_main_dol reads main.dol from the image, compares its SHA-1 with dol_sha1, and writes it
// to orig/<id>/sys/main.dol under the home.
TEST(PrepareMainDol, WritesTheCheckedExecutableWhereTheTreeExpectsIt) {
  TempDir dir;
  launcher::Home home;
  home.home = dir / "tree";
  launcher::HomeGame game = tree_game(home.home, "clang-cl");
  const std::vector<std::uint8_t> dol = testing_support::make_dol({testing_support::pattern(256)});
  game.info.dol_sha1 = disc::to_hex(disc::sha1(dol.data(), dol.size()));
  const fs::path image = dir / "game.iso";
  testing_support::write_disc(image, "VSMP01", dol, {});
  const fs::path target = home.home / "orig" / "VSMP01" / "sys" / "main.dol";

  std::string error;
  ASSERT_TRUE(launcher::prepare_main_dol(home, game, image.string(), &error)) << error;
  write_text(target, "an older one");
  // A second call replaces a file already at the target rather than failing or keeping it.
  ASSERT_TRUE(launcher::prepare_main_dol(home, game, image.string(), &error)) << error;
  EXPECT_EQ(testing_support::read_text(target), std::string(dol.begin(), dol.end()));

  const std::string digest = game.info.dol_sha1;
  game.info.dol_sha1 = std::string(40, '0');
  // On a digest mismatch the error names the image, the digest found, the game's title and the
  // digest expected.
  EXPECT_FALSE(launcher::prepare_main_dol(home, game, image.string(), &error));
  EXPECT_EQ(error, image.string() + ": its main.dol (SHA-1 " + digest +
                       ") is not the supported release of Varnok Sample (SHA-1 " + std::string(40, '0') + ")");

  game.info.dol_sha1 = digest;
  EXPECT_FALSE(launcher::prepare_main_dol(home, game, (dir / "missing.iso").string(), &error));
  // Only the prefix is checked here, because the rest of the message comes from the failed open.
  EXPECT_EQ(error.rfind((dir / "missing.iso").string() + ": ", 0), 0u) << error;

  // A disc without a readable main.dol.
  std::vector<std::uint8_t> bytes(0x10000, 0);
  std::copy_n("VSMP01", 6, bytes.begin());
  // The header carries the game id and magic word, so the failure comes from reading main.dol, not
  // from the disc check.
  testing_support::put_be32(bytes, 0x1c, 0xc2339f3d);  // the disc's magic word
  testing_support::put_be32(bytes, 0x420, 0xfff0);      // main.dol past the end
  testing_support::write_bytes(dir / "no-dol.iso", bytes);
  EXPECT_FALSE(launcher::prepare_main_dol(home, game, (dir / "no-dol.iso").string(), &error));
  EXPECT_EQ(error, (dir / "no-dol.iso").string() + ": cannot read its main.dol");

  // A file where the folder must be.
  fs::remove_all(home.home / "orig");
  // A file at orig/VSMP01 stops the sys folder from being made, and the error names the target
  // file.
  write_text(home.home / "orig" / "VSMP01", "");
  EXPECT_FALSE(launcher::prepare_main_dol(home, game, image.string(), &error));
  EXPECT_EQ(error, "cannot write " + target.string());
}

}  // namespace
