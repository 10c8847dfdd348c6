// The games' IC card files: cards/<game id>/<name>.bin in the user folder. The
// launcher never reads a card's contents; it lists, names, copies, renames, deletes,
// adds and saves the files. Failures return false (or an empty name) with a sentence
// for the user in `error`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// One game's cards folder, held as the UTF-8 text of its path.
class CardFolder {
 public:
  explicit CardFolder(std::string folder) : folder_(std::move(folder)) {}

  // The folder's text, "/", the name and ".bin".
  std::string card_path(const std::string& name) const;
  // Whether a card of that name exists (a file, or a link to one).
  bool card_exists(const std::string& name) const;
  // The cards' names, byte-wise ascending ("Card 10" before "Card 2").
  std::vector<std::string> list_card_names() const;
  // "Card N" for the smallest N from 1 up that no card has.
  std::string next_card_name() const;

 private:
  std::string folder_;
};

std::filesystem::path cards_folder(const std::filesystem::path& user, const std::string& game_id);
std::filesystem::path card_file_path(const std::filesystem::path& user, const std::string& game_id,
                                     const std::string& name);
std::vector<std::string> card_names(const std::filesystem::path& user, const std::string& game_id);

// Renames the card `from` to `to`, which must be a valid new name that no entry has.
bool rename_card(const std::filesystem::path& user, const std::string& game_id,
                 const std::string& from, const std::string& to, std::string* error);

// Copies the card to "<name> (copy)", or "<name> (copy N)" when that is taken; returns
// the new name.
std::string duplicate_card(const std::filesystem::path& user, const std::string& game_id,
                           const std::string& name, std::string* error);

// Removes the card; one that is already gone counts as removed.
bool delete_card(const std::filesystem::path& user, const std::string& game_id,
                 const std::string& name, std::string* error);

// Adds a card file of 1 to 4096 bytes under its own name (or "Card" when that name
// is not valid), numbered " 2", " 3" ... when taken; returns the new name.
std::string import_card(const std::filesystem::path& user, const std::string& game_id,
                        const std::filesystem::path& source, std::string* error);

// Copies the card to `target`, replacing a file that is there.
bool export_card(const std::filesystem::path& user, const std::string& game_id,
                 const std::string& name, const std::filesystem::path& target,
                 std::string* error);

}  // namespace launcher
