/*
 * Tests launcher::install_update, find_package_root and clean_up_update on folder trees built with
 * make_tree and compared with snapshot. Update lays out a home with the unpacked new package in
 * update/new, and update/old is where replaced files go. Its install passes an optional
 * RenameStep, which FailingRename uses to make chosen moves fail and to count all of them. The
 * tests check which files are exchanged, swept, kept or moved aside, that refused packages change
 * nothing, that a failure at every move is rolled back, and what clean-up keeps.
 */
#include <gtest/gtest.h>

#include "launcher/update/install.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using update_testing::make_tree;
using update_testing::snapshot;
using update_testing::TreeSpec;

// package-files.txt is the record of the installed package. It lists gone.h, which kNew lacks, and
// private/old.iso; the test below expects the first to be swept into old and the second to be
// kept.
const TreeSpec kHome = {
    {"Varnok", "old launcher"},
    {"CHANGELOG.md", "old notes"},
    {"notes.txt", "a file of the user's beside the package"},
    {"sdk/package.toml", "version = '1.0.4'"},
    {"sdk/include/gone.h", "shipped before, not any more"},
    {"sdk/include/mine.h", "the user's own header"},
    {"sdk/package-files.txt", "Varnok\nCHANGELOG.md\nsdk/package.toml\nsdk/include/gone.h\nprivate/old.iso\n"
                              "ISO/README.txt\nsdk/package-files.txt\n"},
    {"ISO/README.txt", "old readme"},
    {"ISO/TL1.iso", "the user's disc image"},
    {"private/old.iso", "a disc image with the name an old package once used"},
    {"private/TL2.iso", "the user's other image"},
    {"docs/guide.md", "a folder the new package does not have"},
    {"user/settings.toml", "the user's settings"},
    {"build/write-test", "build folder"},
    {"toolchain/bin/cc", "the downloaded compiler"},
};

// The user, build, toolchain and update entries are expected never to reach the home, and
// user/settings.toml is expected to stay in the new folder.
const TreeSpec kNew = {
    {"Varnok", "new launcher"},
    {"CHANGELOG.md", "new notes"},
    {"sdk/package.toml", "version = '1.0.5'"},
    {"sdk/include/new.h", "new header"},
    {"ISO/README.txt", "new readme"},
    {"private/README.txt", "what private is for"},
    {"user/settings.toml", "must never arrive"},
    {"build/x", "must never arrive"},
    {"toolchain/y", "must never arrive"},
    {"update/z", "must never arrive"},
};

// The new and old folders sit inside home/update, as the launcher lays them out; home_files hides
// that folder from comparisons.
struct Update {
  TempDir dir;
  fs::path home = dir / "home";
  fs::path fresh = dir / "home" / "update" / "new";
  fs::path old = dir / "home" / "update" / "old";
  // The members are initialized in declaration order, so dir exists before home, fresh and old are
  // built from its path.
  Update(const TreeSpec& home_spec, const TreeSpec& new_spec) {
    make_tree(home, home_spec);
    make_tree(fresh, new_spec);
  }
  bool install(std::string* error, const launcher::RenameStep& rename = {}) {
    return launcher::install_update(home, fresh, old, error, rename);
  }
  std::map<std::string, std::string> home_files() {
    auto all = snapshot(home);
    // Drops every entry whose relative path begins with "update", so the staging folders never
    // count as home files.
    std::erase_if(all, [](const auto& entry) { return entry.first.rfind("update", 0) == 0; });
    return all;
  }
};

// Fails the rename calls whose numbers are listed (1 is the first), and counts them.
struct FailingRename {
  std::vector<int> fail_at;
  int calls = 0;
  // Calls are numbered over the whole install, starting at 1. A listed number sets io_error
  // without moving anything, and every other call does the real rename. The lambda captures this,
  // so the FailingRename must outlive the install.
  launcher::RenameStep step() {
    return [this](const fs::path& from, const fs::path& to, std::error_code& ec) {
      ++calls;
      if (std::find(fail_at.begin(), fail_at.end(), calls) != fail_at.end()) {
        ec = std::make_error_code(std::errc::io_error);
        return;
      }
      fs::rename(from, to, ec);
    };
  }
};

}  // namespace

TEST(Install, ExchangesOnlyThePackagesFiles) {
  Update u(kHome, kNew);
  std::string error;
  ASSERT_TRUE(u.install(&error)) << error;

  const auto home = u.home_files();
  auto text = [&](const char* name) { return read_text(u.home / name); };
  EXPECT_EQ(text("Varnok"), "new launcher");
  EXPECT_EQ(text("CHANGELOG.md"), "new notes");
  EXPECT_EQ(text("sdk/include/new.h"), "new header");
  EXPECT_EQ(text("ISO/README.txt"), "new readme");
  EXPECT_EQ(text("private/README.txt"), "what private is for");
  // Swept: only what the installed package brought and the new one lacks.
  EXPECT_FALSE(home.count("sdk/include/gone.h"));
  // Swept files are moved into old rather than deleted.
  EXPECT_EQ(read_text(u.old / "sdk/include/gone.h"), "shipped before, not any more");
  // Kept: the user's files, whatever folder they are in and whatever the record says.
  for (const char* name : {"sdk/include/mine.h", "ISO/TL1.iso", "private/TL2.iso", "private/old.iso", "notes.txt",
                           "docs/guide.md", "user/settings.toml", "build/write-test", "toolchain/bin/cc"}) {
    EXPECT_EQ(read_text(u.home / name), kHome.at(name)) << name;
  }
  // None of the new package's entries under kept folders arrive in the home.
  EXPECT_FALSE(home.count("build/x") || home.count("toolchain/y") || home.count("update/z"));
  // Replaced files wait in old; what was never installed stays in new.
  EXPECT_EQ(read_text(u.old / "Varnok"), "old launcher");
  EXPECT_EQ(read_text(u.old / "ISO/README.txt"), "old readme");
  EXPECT_EQ(read_text(u.fresh / "user/settings.toml"), "must never arrive");
  // Installed files leave the new folder, so the exchange moves them rather than copying.
  EXPECT_FALSE(fs::exists(u.fresh / "Varnok"));
  // The record now names exactly what this package brought.
  EXPECT_EQ(read_text(u.home / "sdk/package-files.txt"),
            "CHANGELOG.md\nISO/README.txt\nVarnok\nprivate/README.txt\nsdk/include/new.h\nsdk/package-files.txt\n"
            "sdk/package.toml\n");
}

// Without package-files.txt there is no record of the installed package, so nothing is swept:
// gone.h stays although kNew lacks it.
TEST(Install, SweepsNothingWithoutARecord) {
  TreeSpec home = kHome;
  home.erase("sdk/package-files.txt");
  Update u(home, kNew);
  std::string error;
  ASSERT_TRUE(u.install(&error)) << error;
  EXPECT_EQ(read_text(u.home / "sdk/include/gone.h"), "shipped before, not any more");
  EXPECT_EQ(read_text(u.home / "sdk/include/mine.h"), "the user's own header");
}

// Each home entry is in the way of a new path: a file a/b where a folder is needed, folders c and
// e where files are needed, and a link lnk where a folder is needed. The entry in the way is moved
// into old, and the link is moved itself rather than followed.
TEST(Install, MovesAsideWhatStandsInTheWay) {
  Update u({{"sdk/package.toml", "old"},
            {"a/b", "a file where the new package has a folder"},
            {"c/d.txt", "a folder where the new package has a file"},
            {"e/f/g", "dir"},
            {"e/h", "dir"},
            {"lnk", "-> /etc"}},
           {{"sdk/package.toml", "new"}, {"a/b/c.txt", "new"}, {"c", "new file"}, {"e", "new file"}, {"lnk/x", "y"}});
  std::string error;
  ASSERT_TRUE(u.install(&error)) << error;
  EXPECT_EQ(read_text(u.home / "a/b/c.txt"), "new");
  EXPECT_EQ(read_text(u.old / "a/b"), "a file where the new package has a folder");
  EXPECT_EQ(read_text(u.home / "c"), "new file");
  EXPECT_EQ(read_text(u.old / "c/d.txt"), "a folder where the new package has a file");
  EXPECT_EQ(read_text(u.home / "e"), "new file");
  EXPECT_EQ(read_text(u.home / "lnk/x"), "y");
  EXPECT_TRUE(fs::is_symlink(u.old / "lnk"));
  // /etc must look untouched: passwd is still there and no x was written through the link.
  EXPECT_TRUE(fs::exists("/etc/passwd") && !fs::exists("/etc/x"));
}

// Only the end of each error is compared, since the message starts with the new folder's path; for
// example, the link to /etc must give an error ending in "/sdk/link".
TEST(Install, RefusesPackagesItCannotInstall) {
  struct Case {
    const char* what;
    TreeSpec fresh;
    std::string error;  // after the new folder's path
  };
  const Case cases[] = {
      {"only kept folders", {{"user/a", "x"}, {"build/b", "x"}, {"toolchain/c", "x"}, {"update/d", "x"}}, " is empty"},
      {"a link to a system folder", {{"sdk/package.toml", "x"}, {"sdk/link", "-> /etc"}}, "/sdk/link"},
      {"a link to a file", {{"sdk/package.toml", "x"}, {"Varnok", "-> /bin/sh"}}, "/Varnok"},
  };
  for (const Case& c : cases) {
    Update u(kHome, c.fresh);
    const auto before = snapshot(u.home);
    std::string error;
    EXPECT_FALSE(u.install(&error)) << c.what;
    EXPECT_TRUE(error.size() >= c.error.size() && error.compare(error.size() - c.error.size(), c.error.size(), c.error) == 0)
        << c.what << ": " << error;
    // A refused package must leave every entry of the home, with bytes and modes, as it was.
    EXPECT_EQ(snapshot(u.home), before) << c.what;
  }
}

// Every move of the exchange can fail; each time the home must be exactly as it was.
TEST(Install, RollsBackAFailureAtEveryMove) {
  // One of each situation the exchange meets: a stale file the record sweeps, a link in sdk, a
  // file and folders in the way, an image in ISO and the user's data.
  const TreeSpec home = {
      {"Varnok", "old launcher"},
      {"sdk/package.toml", "old"},
      {"sdk/gone.h", "stale"},
      {"sdk/package-files.txt", "Varnok\nsdk/package.toml\nsdk/gone.h\n"},
      {"sdk/link", "-> ../user"},
      {"a", "a file where a folder comes"},
      {"c/d", "a folder where a file comes"},
      {"e/f", "dir"},
      {"ISO/TL1.iso", "image"},
      {"user/cards/a.bin", "card"},
  };
  const TreeSpec fresh = {{"Varnok", "new launcher"}, {"sdk/package.toml", "new"}, {"sdk/new/deep/x.h", "x"},
                          {"a/b", "b"},               {"c", "c"},                  {"e", "e"},
                          {"ISO/README.txt", "r"}};
  // A first install with no failures only counts the renames; that count drives the loop below.
  FailingRename count;
  {
    Update u(home, fresh);
    std::string error;
    ASSERT_TRUE(u.install(&error, count.step())) << error;
  }
  const int moves = count.calls;
  // A sweep, replaced files, new folders, a file and a folder of files in the way of a
  // new path, a folder of empty folders, a file into ISO, and the record: 15 moves.
  ASSERT_EQ(moves, 15);
  // Each k uses fresh trees with rename k failing. Install must fail with a could-not-move error
  // and must put back every earlier move without error. After that, clean_up_update must remove
  // the update folder entirely.
  for (int k = 1; k <= moves; ++k) {
    Update u(home, fresh);
    const auto before = snapshot(u.home);
    FailingRename rename{{k}};
    std::string error;
    EXPECT_FALSE(u.install(&error, rename.step())) << k;
    EXPECT_EQ(error.rfind("could not move ", 0), 0u) << error;
    EXPECT_EQ(error.find("could not put back"), std::string::npos) << error;
    auto after = snapshot(u.home);
    // The record of the new package is written into the unpacked tree, not the home.
    after.erase("update/new/sdk/package-files.txt");
    EXPECT_EQ(after, before) << "failing move " << k << " of " << moves;
    launcher::clean_up_update(u.home);
    EXPECT_FALSE(fs::exists(u.home / "update")) << k;
  }
}

// When put-backs fail, some old files are left only in old. The error must say so, and
// clean_up_update must keep old while it still removes new.
TEST(Install, NamesTheFirstPutBackThatFailed) {
  Update u(kHome, kNew);
  FailingRename rename{{4, 6, 7}};  // the 4th move fails; of the three put-backs, the 2nd and 3rd fail
  std::string error;
  ASSERT_FALSE(u.install(&error, rename.step()));
  const std::string expected_tail = ": the old files are in " + u.old.string();
  // "Input/output error" is the standard message of the io_error that FailingRename sets.
  EXPECT_NE(error.find(": Input/output error; and could not put back "), std::string::npos) << error;
  EXPECT_EQ(error.compare(error.size() - expected_tail.size(), expected_tail.size(), expected_tail), 0) << error;
  launcher::clean_up_update(u.home);
  EXPECT_TRUE(fs::exists(u.old));
  EXPECT_FALSE(fs::exists(u.fresh));
}

// The root is the folder that holds sdk/package.toml as a file, either the given folder or one
// folder below it. "here" has both and picks itself, "two" has two candidates and gives an empty
// path, and "none" has only a folder named package.toml.
TEST(Install, FindsThePackageRoot) {
  TempDir dir;
  make_tree(dir / "here", {{"sdk/package.toml", "x"}, {"Varnok-1.0.5/sdk/package.toml", "x"}});
  make_tree(dir / "below", {{"Varnok-1.0.5/sdk/package.toml", "x"}, {"other/readme", "x"}, {"file", "x"}});
  make_tree(dir / "two", {{"a/sdk/package.toml", "x"}, {"b/sdk/package.toml", "x"}});
  make_tree(dir / "none", {{"a/sdk/other.toml", "x"}, {"sdk/package.toml/x", "a folder, not a file"}});
  EXPECT_EQ(launcher::find_package_root(dir / "here"), dir / "here");
  EXPECT_EQ(launcher::find_package_root(dir / "below"), dir / "below" / "Varnok-1.0.5");
  EXPECT_EQ(launcher::find_package_root(dir / "two"), fs::path());
  EXPECT_EQ(launcher::find_package_root(dir / "none"), fs::path());
  EXPECT_EQ(launcher::find_package_root(dir / "missing"), fs::path());
}

// With updated-from.txt the update counts as finished, and everything goes. Without it, an old
// folder holding any file or link is kept as the only entry in update. An old folder of empty
// folders is removed like the rest.
TEST(Install, CleansUpWhatAnUpdateLeft) {
  struct Case {
    const char* what;
    TreeSpec update;
    bool kept_old;
  };
  const Case cases[] = {
      {"finished, even with old files", {{"updated-from.txt", "1.0.1\n1.0.4\n"}, {"old/Varnok", "x"}, {"new/a", "x"}},
       false},
      {"unfinished with old files", {{"old/sdk/a.h", "x"}, {"new/a", "x"}, {"Varnok-1.0.5-linux-x64.zip", "x"}}, true},
      {"unfinished with a link in old", {{"old/lnk", "-> /etc"}}, true},
      {"old holds only empty folders", {{"old/sdk/include", "dir"}, {"new/a", "x"}}, false},
      {"no old folder", {{"new/a", "x"}, {"Varnok-1.0.5-linux-x64.zip", "x"}}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    make_tree(dir / "update", c.update);
    // Takes the picture of old before clean-up, or an empty map when old doesn't exist, so a kept
    // old can be shown unchanged.
    const auto old = fs::exists(dir / "update" / "old") ? snapshot(dir / "update" / "old") : decltype(snapshot({})){};
    launcher::clean_up_update(dir.path());
    if (c.kept_old) {
      EXPECT_EQ(snapshot(dir / "update" / "old"), old) << c.what;
      // The first entry being old and the count being 1 together show that old is the only entry
      // left in update.
      EXPECT_EQ(fs::directory_iterator(dir / "update")->path().filename(), "old") << c.what;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir / "update"), fs::directory_iterator()), 1) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(dir / "update")) << c.what;
    }
    // The link to /etc in old must not be followed while files are removed.
    EXPECT_TRUE(fs::exists("/etc/passwd"));
  }
  // A home without an update folder is left empty.
  TempDir empty;
  launcher::clean_up_update(empty.path());
  EXPECT_TRUE(fs::is_empty(empty.path()));
}
