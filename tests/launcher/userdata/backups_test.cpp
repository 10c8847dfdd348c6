/*
 * Exercises the user-data backup functions on a temporary user folder: making timestamped backups,
 * listing them with sizes, restoring, deleting, and resetting one game's cabinet data. The fixture
 * pins both the clock and TZ, so every backup made in a test gets the same timestamp. That makes
 * the counter and label rules checkable exactly. Backups live in a backups folder inside the user
 * folder, and restore and delete refuse any name that is not a backup folder there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "launcher/userdata/backups.h"
#include "os/utf8.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

const std::string kGame = "GZXE01";
// Timestamps use hyphens in the time part, as year-month-day hour-minute-second.
const std::string kTime = "2025-03-07 21-04-09";

// 2025-03-07 21:04:09 UTC; the tests run with TZ=UTC.
std::chrono::system_clock::time_point fixed_time() {
  return std::chrono::system_clock::from_time_t(1741381449);
}

class Backups : public ::testing::Test {
 protected:
  // Runs once before any test so that local-time formatting of fixed_time yields kTime on any
  // machine.
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  const fs::path& user() const { return dir_.path(); }
  fs::path backups() const { return user() / "backups"; }
  // Returns direct children only, as a set, so comparisons ignore directory order. It throws if
  // folder is missing.
  std::set<std::string> entries(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Keeps the order list_backups returns.
  std::vector<std::string> backup_names() const {
    std::vector<std::string> names;
    for (const launcher::Backup& b : launcher::list_backups(user())) names.push_back(b.name);
    return names;
  }

  TempDir dir_;
  std::string error_;
  // Passed to every call that names a backup, so each name starts with kTime.
  launcher::Clock clock_ = fixed_time;
};

// A clash in the same second adds (2), (3) and so on before any label. The first labelled backup
// takes no counter, because the clash check is on the whole name.
TEST_F(Backups, NamesWithinOneSecondCountUp) {
  EXPECT_EQ(launcher::backup_timestamp(fixed_time()), kTime);
  write_text(user() / "settings.toml", "s");
  EXPECT_EQ(launcher::back_up(user(), "", &error_, clock_), kTime);
  EXPECT_EQ(launcher::back_up(user(), "", &error_, clock_), kTime + " (2)");
  EXPECT_EQ(launcher::back_up(user(), "", &error_, clock_), kTime + " (3)");
  EXPECT_EQ(launcher::back_up(user(), "before restoring", &error_, clock_),
            kTime + " before restoring");
  EXPECT_EQ(launcher::back_up(user(), "before restoring", &error_, clock_),
            kTime + " (2) before restoring");
}

TEST_F(Backups, OnlyGameDataIsBackedUp) {
  // Only some of these are game data: logs, art, screenshots and the .lock- files are left out.
  // Logs with a capital L is kept, so the exclusion is case-sensitive.
  for (const char* file : {"settings.toml", "controls.toml", "launcher.toml", "cards/GZXE01/Card 1.bin",
                           "logs/GZXE01.log", "Logs/mine.txt", "art/GZXE01/logo.png",
                           "screenshots/a.png", ".lock-GZXE01", ".lock-", "tridimm_GZXE01.bin"}) {
    write_text(user() / file, file);
  }
  const std::string name = launcher::back_up(user(), "", &error_, clock_);
  ASSERT_EQ(name, kTime) << error_;
  EXPECT_EQ(entries(backups() / name),
            (std::set<std::string>{"settings.toml", "controls.toml", "launcher.toml", "cards",
                                   "Logs", "tridimm_GZXE01.bin"}));
  EXPECT_EQ(read_text(backups() / name / "cards" / "GZXE01" / "Card 1.bin"),
            "cards/GZXE01/Card 1.bin");
}

// A link in the user folder to a large folder must not copy that folder into every
// backup.
TEST_F(Backups, LinksAreCopiedAsLinks) {
  write_text(user() / "settings.toml", "s");
  TempDir outside;
  write_text(outside / "big.bin", std::string(5000, 'b'));
  fs::create_directory_symlink(outside.path(), user() / "linked folder");
  fs::create_symlink("settings.toml", user() / "linked file");
  fs::create_symlink("nowhere", user() / "dangling");
  const std::string name = launcher::back_up(user(), "", &error_, clock_);
  ASSERT_FALSE(name.empty()) << error_;
  const fs::path copy = backups() / name;
  for (const char* link : {"linked folder", "linked file", "dangling"}) {
    ASSERT_TRUE(fs::is_symlink(copy / link)) << link;
    // The stored target text must match, so relative and dangling links are kept as written rather
    // than resolved.
    EXPECT_EQ(fs::read_symlink(copy / link), fs::read_symlink(user() / link));
  }
  EXPECT_EQ(launcher::list_backups(user()).at(0).size, 1u);  // settings.toml only
}

TEST_F(Backups, ListingOrderAndSizes) {
  // The expected size of this backup is 1000 + 24 = 1024, summed through its sub folder.
  write_text(backups() / "2025-01-02 10-00-00" / "sub" / "a", std::string(1000, 'a'));
  write_text(backups() / "2025-01-02 10-00-00" / "sub" / "b", std::string(24, 'b'));
  fs::create_directories(backups() / "2025-01-02 10-00-00 (2)");
  fs::create_directories(backups() / "2025-01-02 10-00-00 before restoring");
  write_text(backups() / "2024-12-31 23-59-59" / "x", "xyz");
  // The link to x adds nothing, so this backup's size stays 3 and not 6.
  fs::create_symlink(backups() / "2024-12-31 23-59-59" / "x",
                     backups() / "2024-12-31 23-59-59" / "link");
  // A plain file in backups is not listed; only folders count.
  write_text(backups() / "notes.txt", "not a backup");

  const std::vector<launcher::Backup> listed = launcher::list_backups(user());
  ASSERT_EQ(listed.size(), 4u);
  // The expected order matches descending name order: the labelled and (2) names extend the bare
  // name, and 2025 sorts above 2024.
  const std::pair<std::string, std::uint64_t> expected[] = {
      {"2025-01-02 10-00-00 before restoring", 0},
      {"2025-01-02 10-00-00 (2)", 0},
      {"2025-01-02 10-00-00", 1024},
      {"2024-12-31 23-59-59", 3},
  };
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].name, expected[i].first);
    EXPECT_EQ(listed[i].size, expected[i].second) << listed[i].name;
  }
  // A user folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(launcher::list_backups(dir_ / "missing").empty());
}

// Remembered sizes must follow a backup that was deleted and made again under the same
// name, and forget the backups that went.
TEST_F(Backups, RememberedSizesFollowTheFolders) {
  launcher::BackupSizes sizes;
  write_text(backups() / "a" / "f", std::string(10, 'x'));
  write_text(backups() / "b" / "f", std::string(20, 'x'));
  // Newest first by name puts b at 0 and a at 1.
  EXPECT_EQ(launcher::list_backups(user(), &sizes).at(1).size, 10u);
  fs::remove_all(backups() / "a");
  // a comes back with 30 bytes. The expected 30 shows that the 10 remembered for the old a is not
  // reused.
  write_text(backups() / "a" / "g", std::string(30, 'x'));
  const std::vector<launcher::Backup> listed = launcher::list_backups(user(), &sizes);
  EXPECT_EQ(listed.at(0).size, 20u);
  EXPECT_EQ(listed.at(1).size, 30u);
}

// Restoring first saves the current game data as a before restoring backup. It then replaces the
// game data with the backup's, removing files the backup lacks, while leaving non-game data such
// as logs untouched.
TEST_F(Backups, RestoreBringsBackExactlyTheBackup) {
  write_text(user() / "settings.toml", "old settings");
  write_text(user() / "cards" / kGame / "Card 1.bin", "card");
  write_text(user() / "logs" / "GZXE01.log", "log");
  const std::string name = launcher::back_up(user(), "", &error_, clock_);

  write_text(user() / "settings.toml", "new settings");
  write_text(user() / "new.txt", "new");
  fs::remove_all(user() / "cards");
  write_text(user() / "logs" / "GZXE01.log", "newer log");

  ASSERT_TRUE(launcher::restore_backup(user(), name, &error_, clock_)) << error_;
  EXPECT_EQ(read_text(user() / "settings.toml"), "old settings");
  EXPECT_EQ(read_text(user() / "cards" / kGame / "Card 1.bin"), "card");
  EXPECT_FALSE(fs::exists(user() / "new.txt"));
  EXPECT_EQ(read_text(user() / "logs" / "GZXE01.log"), "newer log");  // not game data
  const fs::path before = backups() / (kTime + " before restoring");
  EXPECT_EQ(read_text(before / "settings.toml"), "new settings");
  EXPECT_EQ(read_text(before / "new.txt"), "new");
  EXPECT_EQ(backup_names(), (std::vector<std::string>{kTime + " before restoring", kTime}));
}

// Names that are not in the backup list must not reach a path: ".." would make the
// user folder itself the backup.
TEST_F(Backups, RestoreOnlyTakesListedNames) {
  write_text(user() / "settings.toml", "mine");
  // A file, not a folder, so a name that matches it is refused too.
  write_text(backups() / "a file", "x");
  for (const std::string& name : {std::string("nope"), std::string(".."), std::string("."),
                                  std::string(""), std::string("../backups"),
                                  std::string("a file")}) {
    EXPECT_FALSE(launcher::restore_backup(user(), name, &error_, clock_));
    // The message quotes the given name unchanged, including the empty one.
    EXPECT_EQ(error_, "There is no backup called \"" + name + "\".");
  }
  EXPECT_EQ(read_text(user() / "settings.toml"), "mine");
  // A refused name makes no before restoring backup either.
  EXPECT_EQ(entries(backups()), std::set<std::string>{"a file"});
}

// A backup that cannot be copied in leaves the user folder as it was.
TEST_F(Backups, FailedRestoreChangesNothing) {
  write_text(user() / "settings.toml", "old");
  write_text(user() / "cards" / kGame / "Card 1.bin", "card");
  const std::string name = launcher::back_up(user(), "", &error_, clock_);
  // A fifo cannot be copied, so the copy back in fails.
  const fs::path pipe = backups() / name / "zz pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  write_text(user() / "settings.toml", "current");
  write_text(user() / "new.txt", "new");

  EXPECT_FALSE(launcher::restore_backup(user(), name, &error_, clock_));
  EXPECT_EQ(error_, "cannot copy " + os::utf8(pipe) + ": Operation not supported");
  EXPECT_EQ(read_text(user() / "settings.toml"), "current");
  EXPECT_EQ(read_text(user() / "new.txt"), "new");
  EXPECT_EQ(read_text(user() / "cards" / kGame / "Card 1.bin"), "card");
  // The before restoring backup made ahead of the failed copy is kept.
  EXPECT_EQ(backup_names(), (std::vector<std::string>{kTime + " before restoring", kTime}));
}

TEST_F(Backups, Delete) {
  write_text(user() / "settings.toml", "mine");
  TempDir elsewhere;
  write_text(elsewhere / "keep.txt", "keep");
  fs::create_directories(backups());
  // A link inside backups must be removed as a link, leaving its target's files.
  fs::create_directory_symlink(elsewhere.path(), backups() / "linked");
  write_text(backups() / "2025-01-01 00-00-00" / "cards" / "c.bin", "c");
  write_text(backups() / "notes.txt", "x");

  EXPECT_TRUE(launcher::delete_backup(user(), "2025-01-01 00-00-00", &error_)) << error_;
  // Deleting a name that was just removed still succeeds.
  EXPECT_TRUE(launcher::delete_backup(user(), "2025-01-01 00-00-00", &error_));  // already gone
  EXPECT_TRUE(launcher::delete_backup(user(), "linked", &error_)) << error_;
  EXPECT_EQ(read_text(elsewhere / "keep.txt"), "keep");

  EXPECT_FALSE(launcher::delete_backup(user(), "", &error_));
  // An empty name gets its own message rather than the no-backup one.
  EXPECT_EQ(error_, "No backup selected");
  for (const std::string& name : {std::string(".."), std::string("."), std::string("../settings.toml"),
                                  std::string("notes.txt")}) {
    EXPECT_FALSE(launcher::delete_backup(user(), name, &error_)) << name;
    EXPECT_EQ(error_, "There is no backup called \"" + name + "\".");
  }
  EXPECT_EQ(read_text(user() / "settings.toml"), "mine");
  EXPECT_EQ(entries(backups()), std::set<std::string>{"notes.txt"});
}

TEST_F(Backups, CabinetDataFiles) {
  // With no game data, resetting succeeds and does nothing; the next check shows it does not even
  // create the backups folder.
  EXPECT_TRUE(launcher::game_data_files(user(), kGame).empty());
  EXPECT_TRUE(launcher::reset_game_data(user(), kGame, &error_, clock_));
  EXPECT_FALSE(fs::exists(backups()));  // nothing to reset: no backup

  write_text(user() / "backup_GZXE01.bin", "records");
  write_text(user() / "backup_GZXE02.bin", "other game");
  write_text(user() / "settings.toml", "s");
  // Only a regular file named backup_ plus the game id plus .bin counts. Another game's file, a
  // folder and a link are not matched.
  fs::create_directories(user() / "tribackup_GZXE01.bin");
  fs::create_symlink("settings.toml", user() / "tridimm_GZXE01.bin");
  EXPECT_EQ(launcher::game_data_files(user(), kGame),
            std::vector<fs::path>{user() / "backup_GZXE01.bin"});

  ASSERT_TRUE(launcher::reset_game_data(user(), kGame, &error_, clock_)) << error_;
  EXPECT_FALSE(fs::exists(user() / "backup_GZXE01.bin"));
  EXPECT_TRUE(fs::exists(user() / "backup_GZXE02.bin"));
  EXPECT_TRUE(fs::exists(user() / "settings.toml"));
  // The game's files are backed up under a before resetting label with the game id before they are
  // removed.
  EXPECT_EQ(read_text(backups() / (kTime + " before resetting GZXE01") / "backup_GZXE01.bin"),
            "records");
}

TEST_F(Backups, CopyingFromAMissingFolderSaysSo) {
  // A missing source fails, and the error joins cannot read, the path and the system's error text.
  EXPECT_FALSE(launcher::copy_game_data(dir_ / "missing", dir_ / "to", &error_));
  EXPECT_EQ(error_, "cannot read " + os::utf8(dir_ / "missing") + ": No such file or directory");
}

}  // namespace
