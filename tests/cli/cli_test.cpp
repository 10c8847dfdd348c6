// varnok-cli as a user meets it: the real program, started in package folders.
#include <gtest/gtest.h>

#include "cli/console_text.h"
#include "disc/image.h"
#include "support/disc_writer.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

using testing_support::spawn;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

// Printed on stdout for help, and as the whole stderr text for a malformed command line.
const std::string kUsage =
    "usage: varnok-cli [IMAGE...] [--force] [--jobs N] [--cxx COMPILER]\n"
    "                      [--keep-build]\n"
    "\n"
    "Builds the games from your disc images (.iso / .gcm). Without images, it uses\n"
    "the ones the games were built from before, then those in ISO/ and private/.\n"
    "Varnok, the launcher next to it, does the same in a window.\n";

// A copy of varnok-cli in a folder of its own: it loads the package from there.
std::string install_cli(const std::filesystem::path& folder) {
  // The folder must exist before copy_file, and the copy fails if the target already exists, so
  // each call needs a fresh folder.
  std::filesystem::create_directories(folder);
  const auto target = folder / "varnok-cli";
  std::filesystem::copy_file(VARNOK_CLI, target);
  return target.string();
}

// One game whose dol_sha1 is empty, enough for the package to load.
void write_package(const std::filesystem::path& root) {
  write_text(root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1']\n");
  write_text(root / "sdk" / "games" / "tl1" / "game.toml",
             "id = 'GZXE01'\ntitle = 'Tarnello'\ndol_sha1 = ''\nexecutable = 'varnok-tl1'\n");
}

}  // namespace

TEST(Cli, Help) {
  // kUsage is 319 bytes; an edit of the text must update this count too.
  EXPECT_EQ(kUsage.size(), 318u + 1);
  for (const char* flag : {"-h", "--help"}) {
    auto run = spawn({VARNOK_CLI, flag});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "");
  }
}

TEST(Cli, OptionErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // The message for any --jobs value that is not a whole number from 1 to 256.
  const std::string jobs = "give a number from 1 to 256\n";
  // As these cases and the run after the loop show, the command line is read left to right: a bad
  // --jobs value before -h is an error, an unknown option before -h gives usage, and options are
  // matched exactly, with no "=value" form.
  const Case cases[] = {
      {{"--jobs", "257"}, 2, "--jobs 257: " + jobs},
      {{"--jobs", "4x"}, 2, "--jobs 4x: " + jobs},
      {{"--jobs", ""}, 2, "--jobs : " + jobs},
      {{"--jobs", "0"}, 2, "--jobs 0: " + jobs},
      {{"--jobs", "0", "-h"}, 2, "--jobs 0: " + jobs},
      {{"--cxx"}, 2, kUsage},
      {{"--jobs"}, 2, kUsage},
      {{"--Force"}, 2, kUsage},
      {{"--force=1"}, 2, kUsage},
      {{"-"}, 2, kUsage},
      {{"--"}, 2, kUsage},
      {{"image.iso", "-x", "-h"}, 2, kUsage},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{VARNOK_CLI};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = spawn(argv);
    // Each failure is tagged with the case's first argument.
    EXPECT_EQ(run.exit_code, c.code) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
  }
  auto run = spawn({VARNOK_CLI, "-h", "--jobs", "0"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kUsage);
}

TEST(Cli, AcceptedValuesReachThePackageLoad) {
  // 256 jobs and a --cxx value that looks like an option are accepted: the run goes
  // on to load the package, which this empty folder is not.
  TempDir dir;
  const std::string cli = install_cli(dir / "empty");
  // " 12" is taken as an image argument, not an option, so it also reaches the package load.
  for (auto args : {std::vector<std::string>{cli, "--jobs", "256"}, {cli, "--cxx", "--force"}, {cli, " 12"}}) {
    auto run = spawn(args);
    EXPECT_EQ(run.exit_code, 1);
    // rfind with position 0 tests whether err starts with the text.
    EXPECT_EQ(run.err.rfind("cannot read " + (dir / "empty" / "sdk" / "package.toml").string(), 0), 0u) << run.err;
  }
}

TEST(Cli, OutsideAPackage) {
  TempDir dir;
  const std::string cli = install_cli(dir / "empty");
  auto run = spawn({cli});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // Outside a package the whole stderr text is fixed: the unreadable path, a blank line, then the
  // advice.
  EXPECT_EQ(run.err, "cannot read " + (dir / "empty" / "sdk" / "package.toml").string() +
                         "\n\nVarnok must be run from its unpacked package folder: unpack the whole "
                         "Varnok archive first (on Windows, right-click the zip and choose Extract All), "
                         "then run Varnok from the folder it makes.\n");
}

TEST(Cli, AFolderThatCannotBeWritten) {
  TempDir dir;
  const auto root = dir / "pkg";
  write_package(root);
  // A regular file where the build folder belongs makes the build folder impossible to create.
  write_text(root / "build", "a file where the build folder must be");
  const std::string cli = install_cli(root);
  auto run = spawn({cli});
  EXPECT_EQ(run.exit_code, 1);
  // The banner is printed before the write failure is reported.
  EXPECT_EQ(run.out, "Varnok 1.0.4 installer\n\n");
  // The reason inside the parentheses depends on the system, so only the text around it is
  // checked.
  EXPECT_EQ(run.err.rfind("Varnok cannot write to its folder, " + root.string() + " (", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("). Move the Varnok folder somewhere you can write to"), std::string::npos);
}

namespace {

// Two games whose digests come from the images made here, both already built: the
// stand-in programs answer --version as a built game of this version does.
struct BuiltPackage {
  // dir is declared first so that it is constructed before root's initializer uses it.
  TempDir dir;
  std::filesystem::path root = dir / "pkg";
  std::string cli;
  std::string tl1_image, tl2_image;

  BuiltPackage() {
    using namespace testing_support;
    tl1_image = (root / "ISO" / "tl1.iso").string();
    tl2_image = (root / "private" / "deep" / "tl2.iso").string();
    // One image sits in ISO, the other deeper under private; only the first carries a file.
    write_disc(tl1_image, "GZXE01", make_dol({pattern(256, 1)}), {{"data/a.bin", pattern(10)}});
    write_disc(tl2_image, "GZXE02", make_dol({pattern(256, 2)}), {});
    write_text(root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1', 'tl2']\n");
    game("tl1", "GZXE01", "Tarnello", tl1_image, "varnok-tl1");
    game("tl2", "GZXE02", "Tarnello 2", tl2_image, "varnok-tl2");
    // Three entries under ISO that are not usable images: plain text, a .RVZ file and a folder
    // named z.iso, each answered by a line in the first test below.
    write_text(root / "ISO" / "x.iso", "just text\n");
    write_text(root / "ISO" / "y.RVZ", "compressed");
    std::filesystem::create_directories(root / "ISO" / "z.iso");
    cli = install_cli(root);
  }

  void game(const std::string& folder, const std::string& id, const std::string& title,
            const std::string& image, const std::string& executable) {
    // game.toml gets the digest of the image's own DOL, so the game counts as matching it; a
    // failed open ends only this function, as ASSERT does in a void function.
    disc::Image disc;
    ASSERT_TRUE(disc.open(image, nullptr));
    write_text(root / "sdk" / "games" / folder / "game.toml",
               "id = '" + id + "'\ntitle = '" + title + "'\ndol_sha1 = '" + disc::dol_sha1(disc) +
                   "'\nexecutable = '" + executable + "'\n");
    const auto program = root / executable;
    // The script prints the version line a game built by 1.0.4 prints, which is what lets the run
    // treat it as already built.
    write_text(program, "#!/bin/sh\necho 'Varnok 1.0.4: " + title + "'\n");
    // owner_all gives the owner read, write and execute, so the script can be run.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
};

}  // namespace

TEST(Cli, GamesAlreadyBuiltAreRememberedAndNoCompilerIsLookedFor) {
  BuiltPackage p;
  auto run = spawn({p.cli});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string already = "Already built by this version (--force rebuilds it).\n";
  // The refused files come in the order the folder lists them.
  for (const std::string line :
       {"\rx.iso: not a GameCube or Triforce disc image; skipped\n",
        "\ry.RVZ: a compressed image; convert it to .iso with Dolphin (see ISO/README.txt)\n",
        "\rz.iso: no such file; skipped\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  // Games appear in package order, each followed by the image it now uses, and the closing line
  // lists the programs last game first.
  const std::string expected_tail =
      "\nTarnello (GZXE01)\n" + already + "Tarnello will now use " + p.tl1_image + "\n" +
      "\nTarnello 2 (GZXE02)\n" + already + "Tarnello 2 will now use " + p.tl2_image + "\n" +
      "\nDone. Start a game with Varnok, or with varnok-tl2 or varnok-tl1.\n";
  EXPECT_EQ(run.out.rfind("Varnok 1.0.4 installer\n\n", 0), 0u) << run.out;
  ASSERT_GE(run.out.size(), expected_tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - expected_tail.size()), expected_tail);
  // The chosen images are remembered in the user folder's images.toml.
  EXPECT_NE(testing_support::read_text(p.root / "user" / "images.toml").find(p.tl2_image), std::string::npos);

  // The next run finds the same images remembered: nothing to say about them.
  run = spawn({p.cli});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find("will now use"), std::string::npos) << run.out;
}

TEST(Cli, ImageArgumentsAreTheOnlyImagesLookedAt) {
  BuiltPackage p;
  // The copy lies outside the package and the run starts in its folder; only the argument is
  // looked at, so tl1 finds no image.
  const std::string copy = (p.dir / "elsewhere" / "copy of tl2.iso").string();
  std::filesystem::create_directories(p.dir / "elsewhere");
  std::filesystem::copy_file(p.tl2_image, copy);
  auto run = spawn({p.cli, copy}, (p.dir / "elsewhere").string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Varnok 1.0.4 installer\n\nTarnello: no disc image found; skipped.\n"
                     "\nTarnello 2 (GZXE02)\nAlready built by this version (--force rebuilds it).\n"
                     "Tarnello 2 will now use " + copy + "\n"
                     "\nDone. Start a game with Varnok, or with varnok-tl2 or varnok-tl1.\n");
}

TEST(Cli, ClosingLineNamesThePackagesPrograms) {
  // A third game without an image: it is skipped, and its program is named all the same,
  // the last game of the package first.
  BuiltPackage p;
  // A third game, extra, with no image anywhere.
  write_text(p.root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1', 'tl2', 'extra']\n");
  write_text(p.root / "sdk" / "games" / "extra" / "game.toml",
             "id = 'GZXE09'\ntitle = 'Extra'\ndol_sha1 = ''\nexecutable = 'varnok-extra'\n");
  auto run = spawn({p.cli});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string closing = "\nDone. Start a game with Varnok, or with varnok-extra, varnok-tl2 or varnok-tl1.\n";
  ASSERT_GE(run.out.size(), closing.size());
  EXPECT_EQ(run.out.substr(run.out.size() - closing.size()), closing);
}

TEST(Cli, ErrorsComeAfterWhatWasPrintedBefore) {
  // With both streams in one file, the failed update of images.toml (the user folder is
  // a file) follows the game's lines, as on a console.
  BuiltPackage p;
  write_text(p.root / "user", "not a folder");
  // sh runs the cli as $0 with stdout and stderr sent to one file, started in the temporary
  // folder.
  auto run = spawn({"/bin/sh", "-c", "exec \"$0\" > both.txt 2>&1", p.cli}, p.dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  const std::string both = testing_support::read_text(p.dir / "both.txt");
  const std::size_t game = both.find("\nTarnello (GZXE01)\nAlready built by this version (--force rebuilds it).\n");
  const std::size_t error = both.find("cannot write ");
  ASSERT_NE(game, std::string::npos) << both;
  ASSERT_NE(error, std::string::npos) << both;
  // The images.toml error lands after the first game's lines and before the second game's heading.
  EXPECT_LT(game, error) << both;
  EXPECT_LT(error, both.find("\nTarnello 2 (GZXE02)\n")) << both;
}

TEST(Cli, NoImageAtAll) {
  BuiltPackage p;
  auto run = spawn({p.cli, (p.dir / "missing.iso").string()});
  // Exit code 1 when no game found an image; the missing argument is reported first, then each
  // game is skipped.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Varnok 1.0.4 installer\n\n\r" + (p.dir / "missing.iso").string() +
                         ": no such file; skipped\nTarnello: no disc image found; skipped.\n"
                         "Tarnello 2: no disc image found; skipped.\n"
                         "\nPut your disc images in the ISO folder next to varnok-cli, or drop one on it (see "
                         "ISO/README.txt).\n");
}

TEST(ConsoleText, ControlsAndStrayBytesAreEscapedPrintableTextStays) {
  // UTF-8 letters, newline and tab pass through; ESC, BEL, CR, BS, DEL, C1 controls, invalid,
  // truncated and overlong sequences become \xNN for each byte.
  const std::pair<std::string, std::string> cases[] = {
      {"Tarnello 2", "Tarnello 2"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"line\nnext\tcolumn", "line\nnext\tcolumn"},  // the layout of multi-line errors
      {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"over\rwrite\b\x7F", "over\\x0Dwrite\\x08\\x7F"},
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},      // a C1 control: the CSI of 8-bit terminals
      {"\xC2\xA0no-break", "\xC2\xA0no-break"},  // the first printable character after them
      {"bad\xFF\xC3", "bad\\xFF\\xC3"},        // not UTF-8, or cut short
      {"\xE0\x80\x80", "\\xE0\\x80\\x80"},    // an overlong form
  };
  // The expected text is also printed on failure to identify the case.
  for (const auto& [text, shown] : cases) EXPECT_EQ(cli::console_text(text), shown) << shown;
}

TEST(Cli, FileNamesTitlesAndVersionsReachTheTerminalEscaped) {
  TempDir dir;
  const auto root = dir / "pkg";
  write_text(root / "sdk" / "package.toml", "version = \"1.0.4\\u001B[8m\"\ngames = ['tl1']\n");
  write_text(root / "sdk" / "games" / "tl1" / "game.toml",
             "id = 'GZXE01'\ntitle = \"Tar\\u001B]0;owned\\u0007nello\"\ndol_sha1 = ''\nexecutable = 'varnok-tl1'\n");
  // A file name holding an ESC sequence, which must also reach the terminal escaped.
  write_text(root / "ISO" / "evil\x1B[2J.iso", "not a disc");
  auto run = spawn({install_cli(root)});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  // Every piece of text from the package and the folder is escaped, while the program's own
  // newlines stay as they are.
  EXPECT_EQ(run.out, "Varnok 1.0.4\\x1B[8m installer\n\n\revil\\x1B[2J.iso: not a GameCube or Triforce disc image; "
                     "skipped\nTar\\x1B]0;owned\\x07nello: no disc image found; skipped.\n"
                     "\nPut your disc images in the ISO folder next to varnok-cli, or drop one on it (see "
                     "ISO/README.txt).\n");
}
