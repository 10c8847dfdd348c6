// Finding and loading the launcher's home: packages, source trees and the write test.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/core/home.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

// Writes <folder>/game.toml with the three keys a usable game needs; the cases that must lack a
// key write their own text instead.
void game_toml(const fs::path& folder, const std::string& id, const std::string& executable,
               const std::string& title = "A game") {
  write_text(folder / "game.toml", "id = '" + id + "'\ntitle = '" + title + "'\nexecutable = '" + executable + "'\n");
}

// The `games` text goes between the brackets as is, so an empty string gives an empty list:
// find_home still counts that as a package, while load_home refuses it with "no games".
void package_manifest(const fs::path& home, const std::string& games) {
  write_text(home / "sdk" / "package.toml", "version = '1.0.4'\ngames = [" + games + "]\n");
}

// find_home tries these in turn: the program's own folder when it holds sdk/package.toml, then the
// folder that holds a Varnok.app bundle around the program, with an existing fallback taking the
// bundle holder's place when that holder has no package.
TEST(FindHome, PrefersThePackageBesideTheProgramThenTheOneHoldingABundle) {
  TempDir dir;
  const fs::path plain = dir / "plain";
  package_manifest(plain, "");
  const fs::path holder = dir / "holder";
  const fs::path bundle_exe = holder / "Varnok.app" / "Contents" / "MacOS";
  fs::create_directories(bundle_exe);
  const fs::path lone_exe = dir / "lone" / "Varnok.app" / "Contents" / "MacOS";
  fs::create_directories(lone_exe);
  const fs::path fallback = dir / "fallback";
  fs::create_directories(fallback);

  // sdk/package.toml sits in the program's folder, so that folder is the home.
  EXPECT_EQ(launcher::find_home(plain, {}), plain);
  EXPECT_EQ(launcher::find_home(bundle_exe, {}), holder);  // no package there yet: still the holder
  // Giving the holder a package leaves the answer as it was.
  package_manifest(holder, "");
  EXPECT_EQ(launcher::find_home(bundle_exe, {}), holder);
  // Neither the program's folder nor the bundle's holder has a package here, and the fallback
  // exists, so the fallback is chosen.
  EXPECT_EQ(launcher::find_home(lone_exe, fallback), fallback);
  // A fallback that does not exist is passed over, and the folder holding the bundle is used.
  EXPECT_EQ(launcher::find_home(lone_exe, dir / "missing"), dir / "lone");
  // With no package and no bundle around it, the program's folder is its own home.
  EXPECT_EQ(launcher::find_home(fallback, {}), fallback);
}

// Three of the six folders under games hold a usable game, and they come back ordered by id
// (GZXE01, GZXE02, VSMP01) rather than by folder name.
TEST(LoadHome, SourceTreeKeepsUsableGamesSortedByIdWithTheirNewestProgram) {
  TempDir dir;
  const fs::path home = dir.path();
  game_toml(home / "games" / "second", "GZXE02", "varnok-tl2", "Tarnello 2");
  game_toml(home / "games" / "first", "GZXE01", "varnok-tl1", "Tarnello");
  game_toml(home / "games" / "other", "VSMP01", "varnok-sample", "Sample");
  // This game has no executable key, so it is left out without an error.
  write_text(home / "games" / "no-program" / "game.toml", "id = 'GZXE03'\n");
  // An empty id is skipped here, whereas an id such as ".." fails the whole load in the refusal
  // test below.
  write_text(home / "games" / "no-id" / "game.toml", "id = ''\nexecutable = 'x'\n");
  // A folder without a game.toml is ignored.
  fs::create_directories(home / "games" / "empty");
  // Two CMake build folders hold the first game's program; the newer one is used.
  const fs::path older = home / "build" / "gcc" / "games" / "first" / "varnok-tl1";
  const fs::path newer = home / "build" / "debug" / "games" / "first" / "varnok-tl1";
  write_text(older, "");
  write_text(newer, "");
  // Backdating the gcc copy by an hour makes the debug copy the newer one, whatever the timing of
  // the two writes.
  fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(1));

  launcher::Home loaded;
  std::string error;
  // An empty user path means <home>/user, as the next checks show.
  ASSERT_TRUE(launcher::load_home(home, {}, &loaded, &error)) << error;
  EXPECT_FALSE(loaded.is_package);
  EXPECT_EQ(loaded.user, home / "user");
  EXPECT_EQ(loaded.package.root, home);
  EXPECT_EQ(loaded.package.executable_suffix, "");  // the platform's: none here
  ASSERT_EQ(loaded.games.size(), 3u);
  EXPECT_EQ(loaded.games[0].info.id, "GZXE01");
  EXPECT_EQ(loaded.games[0].short_title, "TL1");
  EXPECT_EQ(loaded.games[0].exe, newer);
  EXPECT_EQ(loaded.games[1].info.id, "GZXE02");
  EXPECT_EQ(loaded.games[1].short_title, "TL2");
  // No build folder holds the second game's program, yet its exe is still expected to be a path
  // under build/clang-cl.
  EXPECT_EQ(loaded.games[1].exe, home / "build" / "clang-cl" / "games" / "second" / "varnok-tl2");
  EXPECT_EQ(loaded.games[2].short_title, "Sample");
  EXPECT_EQ(loaded.games[1].info.dir, home / "games" / "second");

  // find_game compares whole ids exactly: a lower-case id or a prefix finds nothing.
  EXPECT_EQ(launcher::find_game(loaded, "GZXE02"), &loaded.games[1]);
  EXPECT_EQ(launcher::find_game(loaded, "gzxe02"), nullptr);
  EXPECT_EQ(launcher::find_game(loaded, "GZXE0"), nullptr);
}

// The manifest's 'tl1' names sdk/games/tl1. The program lies at the home root, with the manifest's
// executable_suffix added: varnok-tl1 becomes varnok-tl1.bin.
TEST(LoadHome, PackageGamesComeFromTheManifestWithItsSuffix) {
  TempDir dir;
  const fs::path home = dir.path();
  write_text(home / "sdk" / "package.toml",
             "version = '2.0.0'\ngames = ['tl1']\n[build]\nexecutable_suffix = '.bin'\n");
  game_toml(home / "sdk" / "games" / "tl1", "GZXE01", "varnok-tl1");
  launcher::Home loaded;
  std::string error;
  ASSERT_TRUE(launcher::load_home(home, dir / "elsewhere", &loaded, &error)) << error;
  EXPECT_TRUE(loaded.is_package);
  EXPECT_EQ(loaded.user, dir / "elsewhere");
  EXPECT_EQ(loaded.package.version, "2.0.0");
  ASSERT_EQ(loaded.games.size(), 1u);
  EXPECT_EQ(loaded.games[0].exe, home / "varnok-tl1.bin");
}

// Folders that are merely incomplete end in "has no games". A game.toml that fails to parse, or
// has a bad id or executable, fails the load with that file named. Only the start of the error is
// compared, because some messages go on with parser text.
TEST(LoadHome, RefusesFoldersThatAreNoHomeAndLeavesTheRecordAlone) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& home);
    std::string expected;  // <home> and <file> stand for the paths
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) {},
       "<home> is neither an Varnok package nor an Varnok source tree (<home> has no games (games/*/game.toml))"},
      {"no usable game", [](const fs::path& h) { write_text(h / "games" / "a" / "game.toml", "id = 'GZXE01'\n"); },
       "<home> is neither an Varnok package nor an Varnok source tree (<home> has no games (games/*/game.toml))"},
      {"game.toml not TOML",
       [](const fs::path& h) { write_text(h / "games" / "a" / "game.toml", "id = \n"); },
       "<home> is neither an Varnok package nor an Varnok source tree (<file>: "},
      // Ids name folders and files in the user folder that are later removed.
      {"id that leaves the folder", [](const fs::path& h) { game_toml(h / "games" / "a", "..", "x"); },
       "<home> is neither an Varnok package nor an Varnok source tree (<file>: id must be 6 ASCII letters or "
       "digits)"},
      {"id with a slash", [](const fs::path& h) { game_toml(h / "games" / "a", "GZ/E01", "x"); },
       "<home> is neither an Varnok package nor an Varnok source tree (<file>: id must be 6 ASCII letters or "
       "digits)"},
      {"program outside its folder", [](const fs::path& h) { game_toml(h / "games" / "a", "GZXE01", "../x"); },
       "<home> is neither an Varnok package nor an Varnok source tree (<file>: executable must be one file name"},
      {"package without games", [](const fs::path& h) { package_manifest(h, ""); }, "<manifest>: no games"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.path());
    // The marker in `before.home` shows any write to the record, since a failed load must leave
    // `loaded` exactly as it was.
    launcher::Home before;
    before.home = "/untouched";
    launcher::Home loaded = before;
    std::string error;
    EXPECT_FALSE(launcher::load_home(dir.path(), {}, &loaded, &error));
    EXPECT_EQ(loaded.home, before.home);
    std::string expected = c.expected;
    // Each mark is replaced at every place it appears, so the "<home>" that occurs twice in one
    // message is filled both times.
    for (const auto& [mark, path] :
         {std::pair<std::string, fs::path>{"<home>", dir.path()}, {"<file>", dir / "games" / "a" / "game.toml"},
          {"<manifest>", dir / "sdk" / "package.toml"}})
      for (std::size_t at; (at = expected.find(mark)) != std::string::npos;) expected.replace(at, mark.size(), path.string());
    EXPECT_EQ(error.substr(0, expected.size()), expected);
  }
}

// On success the check creates <home>/build, including the missing home folder, and removes its
// write-test file again.
TEST(CheckHomeWritable, WritesAndRemovesItsTestFileOrNamesTheFolderAndTheReason) {
  TempDir dir;
  launcher::Home home;
  home.home = dir / "home";
  std::string error;
  EXPECT_TRUE(launcher::check_home_writable(home, &error)) << error;
  EXPECT_TRUE(fs::is_directory(home.home / "build"));
  EXPECT_FALSE(fs::exists(home.home / "build" / "write-test"));

  // Root may write anywhere: a file where the build folder must be makes it fail.
  home.home = dir / "blocked";
  // A plain file named build stops the folder from being made, which fails even when permissions
  // would not.
  write_text(home.home / "build", "");
  EXPECT_FALSE(launcher::check_home_writable(home, &error));
  // The message is expected as this start, a reason, and this end.
  const std::string start = "Varnok cannot write to its folder, " + home.home.string() + " (";
  const std::string end = "). Move the Varnok folder somewhere you can write to, such as your Documents folder "
                          "(not Program Files), and open it again.";
  ASSERT_EQ(error.substr(0, start.size()), start) << error;  // the folder with the platform's separators
  // Requiring more than start plus end ensures that the reason between them is not empty.
  ASSERT_GT(error.size(), start.size() + end.size());
  EXPECT_EQ(error.substr(error.size() - end.size()), end);
  // The reason is the text inside the parentheses; its check that it does not end with '.' keeps
  // ")." from turning into ".).".
  const std::string reason = error.substr(start.size(), error.size() - start.size() - end.size());
  EXPECT_NE(reason.back(), '.');
}

}  // namespace
