/*
 * Exercises the card store of one game, kept as NAME.bin files in the folder cards_folder gives
 * for a user folder and game id. The fixture writes cards straight to disk with add and reads them
 * back through card_names. Each test judges rename, duplicate, export, delete and import by what
 * they leave on disk and by the error text they fill in. Every action takes a card name, never a
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/userdata/cards.h"
#include "os/utf8.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

const std::string kGame = "GZXE01";

class Cards : public ::testing::Test {
 protected:
  fs::path folder() const { return launcher::cards_folder(dir_.path(), kGame); }
  void add(const std::string& name, const std::string& bytes = "card") {
    write_text(folder() / (name + ".bin"), bytes);
  }
  std::vector<std::string> names() const { return launcher::card_names(dir_.path(), kGame); }
  const fs::path& user() const { return dir_.path(); }

  TempDir dir_;
  std::string error_;
};

TEST_F(Cards, ListingKeepsBinFilesInByteOrder) {
  EXPECT_TRUE(names().empty());  // no folder yet
  for (const char* name : {"b", "A", "Card 10", "Card 2", " lead", ".hidden"}) add(name);
  write_text(folder() / "a.BIN", "x");
  write_text(folder() / "c.txt", "x");
  write_text(folder() / "trail..bin", "x");  // its name ends in a dot
  fs::create_directories(folder() / "d.bin");
  write_text(user() / "elsewhere" / "real.bin", "x");
  fs::create_symlink(user() / "elsewhere" / "real.bin", folder() / "linked.bin");
  fs::create_directory_symlink(user() / "elsewhere", folder() / "linked folder.bin");

  // Only names ending in lower-case ".bin" whose stem card_file_name_ok accepts are kept, from
  // regular files or links to one. So a.BIN, c.txt, trail..bin, the d.bin folder and the folder
  // link drop out. The order is byte order: a blank (0x20) before '.', upper case before lower,
  // and "Card 10" before "Card 2" since '1' sorts below '2'.
  EXPECT_EQ(names(), (std::vector<std::string>{" lead", ".hidden", "A", "Card 10", "Card 2", "b",
                                               "linked"}));
}

// The CardFolder is made before any card exists and still sees the later adds, so next_card_name
// reads the folder on each call. It gives the lowest unused "Card N" from 1, here filling the gap
// at 2.
TEST_F(Cards, FreshNameTakesTheFirstGap) {
  launcher::CardFolder cards(os::utf8(folder()));
  EXPECT_EQ(cards.next_card_name(), "Card 1");
  add("Card 1");
  add("Card 3");
  EXPECT_EQ(cards.next_card_name(), "Card 2");
  EXPECT_EQ(cards.card_path("Card 1"), os::utf8(folder()) + "/Card 1.bin");
  EXPECT_TRUE(cards.card_exists("Card 3"));
  // This path leads to Card 3 itself, yet card_exists answers false because the name holds
  // separators.
  EXPECT_FALSE(cards.card_exists("../GZXE01/Card 3"));
}

TEST_F(Cards, Rename) {
  add("Card 1", "one");
  add("Card 2");
  EXPECT_TRUE(launcher::rename_card(user(), kGame, "Card 1", "Mine", &error_)) << error_;
  EXPECT_EQ(read_text(folder() / "Mine.bin"), "one");
  EXPECT_EQ(names(), (std::vector<std::string>{"Card 2", "Mine"}));

  struct Refusal {
    std::string from, to, error;
  };
  // Renaming a card to its own name counts as a clash. A leading blank or a forbidden character
  // gives the invalid-name text. A missing source passes both checks and fails with the system's
  // error text.
  const Refusal refusals[] = {
      {"Mine", "Mine", "There is already a card called \"Mine\"."},
      {"Mine", "Card 2", "There is already a card called \"Card 2\"."},
      {"Mine", " Mine", "\" Mine\" Invalid card name."},
      {"Mine", "a:b", "\"a:b\" Invalid card name."},
      {"Gone", "New", "Failed to rename the card: No such file or directory"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(launcher::rename_card(user(), kGame, r.from, r.to, &error_)) << r.to;
    EXPECT_EQ(error_, r.error);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"Card 2", "Mine"}));
}

// The first copy takes " (copy)" and later ones " (copy N)" counting from 2. A copy of a copy adds
// its own suffix instead of counting up.
TEST_F(Cards, CopyNamesCountUp) {
  add("Card 1", "one");
  EXPECT_EQ(launcher::duplicate_card(user(), kGame, "Card 1", &error_), "Card 1 (copy)");
  EXPECT_EQ(launcher::duplicate_card(user(), kGame, "Card 1", &error_), "Card 1 (copy 2)");
  EXPECT_EQ(launcher::duplicate_card(user(), kGame, "Card 1 (copy)", &error_),
            "Card 1 (copy) (copy)");
  EXPECT_EQ(read_text(folder() / "Card 1 (copy 2).bin"), "one");
  EXPECT_EQ(launcher::duplicate_card(user(), kGame, "Gone", &error_), "");
  EXPECT_EQ(error_, "Failed to copy card: No such file or directory");
}

// A copy whose name the listing would refuse is never made.
TEST_F(Cards, CopyOfALongNameIsRefused) {
  // 236 bytes fits the 240 the file check allows, but adding " (copy)" makes 243. So
  // duplicate_card refuses before writing, and the folder keeps only the source.
  const std::string name(236, 'x');
  add(name);
  EXPECT_EQ(launcher::duplicate_card(user(), kGame, name, &error_), "");
  EXPECT_EQ(error_, "Failed to copy card: the copy's name, \"" + name +
                        " (copy)\", is too long.");
  EXPECT_EQ(names(), std::vector<std::string>{name});
}

TEST_F(Cards, DeleteAndSave) {
  add("Card 1", "one");
  const fs::path target = user() / "out" / "saved.bin";
  // A longer existing target shows that export replaces the whole file, not just its first bytes.
  write_text(target, "older and longer");
  EXPECT_TRUE(launcher::export_card(user(), kGame, "Card 1", target, &error_)) << error_;
  EXPECT_EQ(read_text(target), "one");
  EXPECT_FALSE(launcher::export_card(user(), kGame, "Gone", target, &error_));
  EXPECT_EQ(error_, "Failed to save card: No such file or directory");

  EXPECT_TRUE(launcher::delete_card(user(), kGame, "Card 1", &error_));
  EXPECT_TRUE(names().empty());
  EXPECT_TRUE(launcher::delete_card(user(), kGame, "Card 1", &error_));  // already gone
  // A non-empty folder named Busy.bin cannot be deleted as a card. Only the error's prefix is
  // fixed; the rest is the system's text.
  fs::create_directories(folder() / "Busy.bin" / "inside");
  EXPECT_FALSE(launcher::delete_card(user(), kGame, "Busy", &error_));
  EXPECT_EQ(error_.rfind("Failed to delete card: ", 0), 0u) << error_;
}

TEST_F(Cards, ImportChecksSizeBeforeMakingAnything) {
  struct SizeCase {
    std::size_t bytes;
    bool added;
  };
  // Sizes from 1 to 4096 bytes are taken, while 0 and anything above 4096 are refused. A refusal
  // comes before even user/cards is made.
  for (SizeCase c : {SizeCase{0, false}, {4097, false}, {5000, false}, {1, true}, {4096, true}}) {
    const fs::path source = user() / "in" / ("Size " + std::to_string(c.bytes) + ".bin");
    write_text(source, std::string(c.bytes, 'c'));
    const std::string name = launcher::import_card(user(), kGame, source, &error_);
    EXPECT_EQ(!name.empty(), c.added) << c.bytes;
    if (c.added) {
      EXPECT_EQ(read_text(launcher::card_file_path(user(), kGame, name)).size(), c.bytes);
    } else {
      EXPECT_EQ(error_, os::utf8(source) + " is not a valid Pelko Card file.");
      EXPECT_FALSE(fs::exists(user() / "cards"));
    }
  }
  EXPECT_EQ(launcher::import_card(user(), kGame, user() / "in" / "missing.bin", &error_), "");
  EXPECT_EQ(launcher::import_card(user(), kGame, user() / "in", &error_), "");  // a folder
}

TEST_F(Cards, ImportNaming) {
  add("Card 1");
  write_text(user() / "in" / "Card 1.bin", "x");
  write_text(user() / "in" / "CON.bin", "x");
  write_text(user() / "in" / "saved.card.bin", "x");
  struct NameCase {
    const char* file;
    const char* name;
  };
  // The source's stem names the card. A clash adds " 2", then " 3", and a stem the file check
  // refuses falls back to "Card", numbered the same way. Only the final ".bin" is cut.
  for (NameCase c : {NameCase{"Card 1.bin", "Card 1 2"}, {"Card 1.bin", "Card 1 3"},
                     {"CON.bin", "Card"}, {"CON.bin", "Card 2"},
                     {"saved.card.bin", "saved.card"}}) {
    EXPECT_EQ(launcher::import_card(user(), kGame, user() / "in" / c.file, &error_), c.name);
  }
}

// Names come from the window; none may reach a file outside the game's cards folder.
TEST_F(Cards, NamesThatLeaveTheFolderAreRefused) {
  write_text(user() / "records.bin", "records");
  write_text(user() / "cards" / "GZXE02" / "Theirs.bin", "theirs");
  add("Card 1");
  const fs::path target = user() / "out.bin";
  for (const std::string& name :
       {std::string("../../records"), std::string("../GZXE02/Theirs"), std::string(".."),
        std::string("/etc/passwd"), std::string("a\\b")}) {
    const std::string refusal = "\"" + name + "\" Invalid card name.";
    EXPECT_FALSE(launcher::delete_card(user(), kGame, name, &error_));
    EXPECT_EQ(error_, refusal);
    EXPECT_FALSE(launcher::export_card(user(), kGame, name, target, &error_));
    EXPECT_EQ(error_, refusal);
    EXPECT_EQ(launcher::duplicate_card(user(), kGame, name, &error_), "");
    EXPECT_EQ(error_, refusal);
    EXPECT_FALSE(launcher::rename_card(user(), kGame, name, "Stolen", &error_));
    EXPECT_EQ(error_, refusal);
  }
  // Nothing outside the game's folder was read, changed or made.
  EXPECT_EQ(read_text(user() / "records.bin"), "records");
  EXPECT_EQ(read_text(user() / "cards" / "GZXE02" / "Theirs.bin"), "theirs");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(names(), std::vector<std::string>{"Card 1"});
}

}  // namespace
