/*
 * Identifies disc images as the package's games and pairs each game with one image. identify_image
 * opens the image through disc::Image and matches the header's game id, then the SHA-1 of
 * main.dol; when neither matches, refusal explains why in one line, reusing the same opened image.
 * find_images takes the paths given as arguments, or else the remembered images from user/
 * followed by a recursive walk of ISO and private. It drops images whose paths cannot be
 * remembered, and any second image of a game already paired. Refusals go through the Reporter, and
 * text from a disc passes through printable first.
 */
#include "installer/images.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/images.h"
#include "disc/image.h"
#include "os/utf8.h"

namespace installer {
namespace {

// These extensions are opened directly; the compressed ones are still found, but only so they can
// be refused with advice to convert them.
constexpr const char* kUsable[] = {".iso", ".gcm"};
constexpr const char* kCompressed[] = {".ciso", ".wbfs", ".rvz", ".gcz", ".wia"};

// Only ASCII letters are lowered, so ".ISO" becomes ".iso". The extension keeps its dot, which the
// lists include.
std::string lower_extension(const std::filesystem::path& path) {
  std::string ext = os::utf8(path.extension());
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// N is deduced from the array, so one helper serves both lists.
template <std::size_t N>
bool one_of(const std::string& ext, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* e) { return ext == e; });
}

// What the path is when it is no regular file, worded as a reason; "" for a regular file.
// A folder counts as no such file.
std::string not_a_file(const std::string& path) {
  std::error_code ec;
  // status follows symlinks, so a link to an image counts as a regular file. A missing path or a
  // failed lookup falls to the default branch.
  switch (std::filesystem::status(os::utf8_path(path), ec).type()) {
    case std::filesystem::file_type::regular: return "";
    case std::filesystem::file_type::fifo: return "a named pipe, not a disc image file; skipped";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return "a device, not a disc image file; skipped";
    case std::filesystem::file_type::socket: return "a socket, not a disc image file; skipped";
    default: return "no such file; skipped";
  }
}

bool is_regular_file(const std::string& path) { return not_a_file(path).empty(); }

// An image is remembered for the next runs and for the game itself, so its path must be
// one that images.toml can hold.
bool rememberable(const std::string& image, std::string* reason) {
  // The reason gets "; skipped" appended so it reads like the other refusals.
  if (!app::can_remember_image(image, reason)) {
    *reason += "; skipped";
    return false;
  }
  return true;
}

bool has_pair(const std::vector<ImagePair>& pairs, const GameInfo* game) {
  return std::any_of(pairs.begin(), pairs.end(), [&](const ImagePair& p) { return p.first == game; });
}

void walk(const Package& package, const std::filesystem::path& folder, const Reporter& reporter,
          std::vector<ImagePair>* pairs) {
  std::error_code ec;
  // A missing folder yields nothing and no message.
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::filesystem::recursive_directory_iterator it(
      folder, std::filesystem::directory_options::skip_permission_denied, ec);
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& entry = it->path();
    const std::string ext = lower_extension(entry);
    // A folder with an image-like name also gets this far; refusal's first check then reports it
    // as "no such file; skipped".
    if (!one_of(ext, kUsable) && !one_of(ext, kCompressed)) continue;
    const std::string full = os::utf8(entry);
    std::string reason;
    if (!rememberable(full, &reason)) {
      reporter.message(os::utf8(entry.filename()) + ": " + reason);
      continue;
    }
    if (const GameInfo* game = identify_image(package, full)) {
      // The first image found for a game wins. Remembered images are paired before the walk, so
      // they keep their game.
      if (!has_pair(*pairs, game)) pairs->emplace_back(game, full);
    } else {
      reporter.message(os::utf8(entry.filename()) + ": " + why_not_supported(package, full));
    }
  }
}

// Why an image is no game of the package, in one line. `opened` is the image as the
// caller opened it (or failed to); without one it is opened here when its header matters.
std::string refusal(const Package& package, const std::string& image, const disc::Image* opened) {
  // Checks in order: not a regular file, a compressed extension, then the header.
  if (std::string reason = not_a_file(image); !reason.empty()) return reason;
  if (one_of(lower_extension(os::utf8_path(image)), kCompressed))
    return "a compressed image; convert it to .iso with Dolphin (see ISO/README.txt)";
  // When the caller passed no image, one is opened here; if that open fails, is_open stays false
  // and the last sentence is returned.
  disc::Image own;
  if (!opened) {
    own.open(image, nullptr);
    opened = &own;
  }
  if (opened->is_open()) {
    std::string ids;
    // For example, games with ids X and Y give "X or Y".
    for (const GameInfo& game : package.games) ids += (ids.empty() ? "" : " or ") + game.id;
    return "its game is " + printable(opened->game_id()) + ", not a supported release (Varnok needs " + ids +
           ", the USA releases); skipped";
  }
  return "not a GameCube or Triforce disc image; skipped";
}

}  // namespace

// Example: the byte 0x07 becomes the four characters \x07, which fit the five-byte buffer with its
// NUL. Bytes of 0x7F and above are escaped as well.
std::string printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

const GameInfo* identify_image(const Package& package, const std::string& image) {
  return identify_image(package, image, nullptr);
}

std::string why_not_supported(const Package& package, const std::string& image) {
  return refusal(package, image, nullptr);
}

const GameInfo* identify_image(const Package& package, const std::string& image, std::string* why_not) {
  disc::Image disc;
  // The header id is tried first; main.dol is hashed only when no id matches. An empty digest
  // matches no game, not even one whose dol_sha1 is empty.
  if (disc.open(image, nullptr)) {
    for (const GameInfo& game : package.games)
      if (game.id == disc.game_id()) return &game;
    const std::string digest = disc::dol_sha1(disc);
    for (const GameInfo& game : package.games)
      if (!digest.empty() && game.dol_sha1 == digest) return &game;
  }
  // The disc object is passed whether or not it opened; refusal checks is_open itself.
  if (why_not) *why_not = refusal(package, image, &disc);
  return nullptr;
}

bool has_image_extension(const std::filesystem::path& path) {
  const std::string ext = lower_extension(path);
  return one_of(ext, kUsable) || one_of(ext, kCompressed);
}

std::vector<ImagePair> find_images(const Package& package, const std::vector<std::string>& arguments,
                                   const Reporter& reporter) {
  std::vector<ImagePair> pairs;
  // Arguments replace every other source and keep their order, with no sort at the end.
  if (!arguments.empty()) {
    for (const std::string& argument : arguments) {
      std::string image = argument;
      std::error_code ec;
      std::filesystem::path absolute = std::filesystem::absolute(os::utf8_path(argument), ec);
      // Paths are made absolute and normalised, so a remembered path works from any folder. If
      // that step fails, the argument is kept as given.
      if (!ec) image = os::utf8(absolute.lexically_normal());
      std::string reason;
      if (!rememberable(image, &reason)) {
        reporter.message(image + ": " + reason);
        continue;
      }
      if (const GameInfo* game = identify_image(package, image)) {
        if (!has_pair(pairs, game)) pairs.emplace_back(game, image);
      } else {
        reporter.message(image + ": " + why_not_supported(package, image));
      }
    }
    return pairs;
  }

  const std::filesystem::path user = package.root / "user";
  for (const GameInfo& game : package.games) {
    const std::string remembered = app::remembered_image(user, game.id);
    // A remembered image is used only if it is still a regular file and still identifies as the
    // same game. Otherwise it is skipped without a message, and the walk may find another image.
    if (!remembered.empty() && is_regular_file(remembered) && identify_image(package, remembered) == &game)
      pairs.emplace_back(&game, remembered);
  }
  // ISO is walked before private, so ISO's image wins for a game that is in both.
  walk(package, package.root / "ISO", reporter, &pairs);
  walk(package, package.root / "private", reporter, &pairs);
  // Orders the pairs by their GameInfo addresses, each of which is an element of package.games.
  std::sort(pairs.begin(), pairs.end(),
            [](const ImagePair& a, const ImagePair& b) { return a.first < b.first; });
  return pairs;
}

}  // namespace installer
