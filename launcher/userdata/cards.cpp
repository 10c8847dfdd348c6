/*
 * Lists, names, copies, renames, deletes, adds and saves the card files under cards/<game id> in
 * the user folder. Every operation that takes an existing card's name passes it through check_name
 * with card_file_name_ok before any path is built, and a brand-new name the user chose must pass
 * the stricter valid_card_name. The free functions build paths from the user folder and game id
 * through card_file_path, while CardFolder works on the folder's UTF-8 text. Each failure goes
 * through fail, which writes the sentence only when `error` is not null.
 */
#include "launcher/userdata/cards.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "launcher/userdata/card_names.h"
#include "os/utf8.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

// import_card refuses empty sources and sources larger than this; exactly 4096 bytes is accepted.
constexpr std::uintmax_t kMaxCardBytes = 4096;
constexpr const char* kExtension = ".bin";

void fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string in_quotes(const std::string& name) { return "\"" + name + "\""; }

// The one refusal for a name that must not reach a path.
bool check_name(const std::string& name, bool (*rule)(const std::string&), std::string* error) {
  if (rule(name)) return true;
  fail(error, in_quotes(name) + " Invalid card name.");
  return false;
}

// Any entry, whatever its kind; a lookup that fails counts as no entry.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

// Plain text joining with no normalising, so the name must already have passed card_file_name_ok,
// as card_exists checks first.
std::string CardFolder::card_path(const std::string& name) const {
  return folder_ + "/" + name + kExtension;
}

bool CardFolder::card_exists(const std::string& name) const {
  if (!card_file_name_ok(name)) return false;
  std::error_code ec;
  // fs::status follows links, so a link to a file counts as a card, while a broken link or a link
  // to a folder does not.
  fs::file_status status = fs::status(os::utf8_path(card_path(name)), ec);
  return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::vector<std::string> CardFolder::list_card_names() const {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(os::utf8_path(folder_), ec);
  // A folder that fails half-way through its entries gives the names read so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    // Only stems of entries ending exactly in ".bin" are kept; the comparison is lexical.
    if (path.extension() != kExtension) continue;
    std::error_code type_ec;
    // This also follows links, and an entry whose type cannot be read is skipped.
    if (!it->is_regular_file(type_ec)) continue;
    std::string name = os::utf8(path.stem());
    // Stems that break the on-disk rule, such as "con" from "con.bin", are hidden, so later calls
    // that check names never receive a name the list showed.
    if (card_file_name_ok(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string CardFolder::next_card_name() const {
  // Ends at the first free number: with "Card 1" and "Card 3" present it returns "Card 2".
  for (unsigned n = 1;; ++n) {
    std::string name = "Card " + std::to_string(n);
    if (!card_exists(name)) return name;
  }
}

fs::path cards_folder(const fs::path& user, const std::string& game_id) {
  return user / "cards" / os::utf8_path(game_id);
}

fs::path card_file_path(const fs::path& user, const std::string& game_id, const std::string& name) {
  return cards_folder(user, game_id) / os::utf8_path(name + kExtension);
}

std::vector<std::string> card_names(const fs::path& user, const std::string& game_id) {
  return CardFolder(os::utf8(cards_folder(user, game_id))).list_card_names();
}

bool rename_card(const fs::path& user, const std::string& game_id, const std::string& from,
                 const std::string& to, std::string* error) {
  // `from` names an existing file, so it gets the on-disk rule; `to` is new and must meet the
  // stricter rule for typed names.
  if (!check_name(from, card_file_name_ok, error)) return false;
  if (!check_name(to, valid_card_name, error)) return false;
  const fs::path target = card_file_path(user, game_id, to);
  // Any kind of entry blocks the rename, because fs::rename on POSIX would silently replace an
  // existing file.
  if (entry_exists(target)) {
    fail(error, "There is already a card called " + in_quotes(to) + ".");
    return false;
  }
  std::error_code ec;
  fs::rename(card_file_path(user, game_id, from), target, ec);
  if (ec) {
    fail(error, "Failed to rename the card: " + ec.message());
    return false;
  }
  return true;
}

std::string duplicate_card(const fs::path& user, const std::string& game_id,
                           const std::string& name, std::string* error) {
  if (!check_name(name, card_file_name_ok, error)) return "";
  // For "A" this tries "A (copy)", then "A (copy 2)", "A (copy 3)" and so on.
  std::string copy = name + " (copy)";
  for (unsigned n = 2; entry_exists(card_file_path(user, game_id, copy)); ++n) {
    copy = name + " (copy " + std::to_string(n) + ")";
  }
  // A long name can give a copy whose name the list would not show.
  if (!card_file_name_ok(copy)) {
    fail(error, "Failed to copy card: the copy's name, " + in_quotes(copy) + ", is too long.");
    return "";
  }
  std::error_code ec;
  // Without copy options, copy_file fails rather than overwrite an existing target.
  fs::copy_file(card_file_path(user, game_id, name), card_file_path(user, game_id, copy), ec);
  if (ec) {
    fail(error, "Failed to copy card: " + ec.message());
    return "";
  }
  return copy;
}

bool delete_card(const fs::path& user, const std::string& game_id, const std::string& name,
                 std::string* error) {
  if (!check_name(name, card_file_name_ok, error)) return false;
  std::error_code ec;
  // fs::remove reports a missing file by returning false without setting ec, so a card that is
  // already gone passes.
  fs::remove(card_file_path(user, game_id, name), ec);
  if (ec) {
    fail(error, "Failed to delete card: " + ec.message());
    return false;
  }
  return true;
}

std::string import_card(const fs::path& user, const std::string& game_id, const fs::path& source,
                        std::string* error) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(source, ec);
  // file_size sets ec for a folder or a missing source, so both get the same refusal.
  if (ec || size < 1 || size > kMaxCardBytes) {
    fail(error, os::utf8(source) + " is not a valid Pelko Card file.");
    return "";
  }
  std::string base = os::utf8(source.stem());
  // A stem such as "con" or " x" falls back to "Card", which then numbers as "Card", "Card 2",
  // "Card 3".
  if (!valid_card_name(base)) base = "Card";
  std::string name = base;
  for (unsigned n = 2; entry_exists(card_file_path(user, game_id, name)); ++n) {
    name = base + " " + std::to_string(n);
  }
  // A folder that cannot be made shows as the copy's failure.
  fs::create_directories(cards_folder(user, game_id), ec);
  fs::copy_file(source, card_file_path(user, game_id, name), ec);
  if (ec) {
    fail(error, "Couldn't add the card: " + ec.message());
    return "";
  }
  return name;
}

bool export_card(const fs::path& user, const std::string& game_id, const std::string& name,
                 const fs::path& target, std::string* error) {
  if (!check_name(name, card_file_name_ok, error)) return false;
  std::error_code ec;
  // Unlike the copies inside the cards folder, saving replaces whatever file is already at
  // `target`.
  fs::copy_file(card_file_path(user, game_id, name), target,
                fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fail(error, "Failed to save card: " + ec.message());
    return false;
  }
  return true;
}

}  // namespace launcher
