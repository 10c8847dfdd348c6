#include "app/images.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "os/atomic_write.h"
#include "os/file_lock.h"
#include "os/utf8.h"

namespace app {
namespace {

constexpr const char* kHeader =
    "# The disc image each game was installed from (written by the installer).";

std::filesystem::path images_file(const std::filesystem::path& dir) { return dir / "images.toml"; }

// Builds (in varnok-cli or on a launcher thread) and added images in the launcher all
// read, change and write the one file: each holds this lock for the whole of it, so no
// writer replaces the file with a table read before another's change.
std::filesystem::path images_lock_file(const std::filesystem::path& dir) { return dir / "images.toml.lock"; }

// A missing or broken file reads as an empty table; the next write replaces it. So does
// anything that is no regular file: opening a named pipe would wait for a writer for ever.
toml::table read_images(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(images_file(dir), ec)) return {};
  std::ifstream in(images_file(dir), std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return toml::parse(text.str());
  } catch (const toml::parse_error&) {
    return {};
  }
}

std::string formatted(const toml::table& table) {
  std::ostringstream text;
  text << table;
  return text.str();
}

}  // namespace

bool can_remember_image(const std::string& image, std::string* why) {
  if (!os::valid_utf8(image)) {
    *why = "its path is not valid UTF-8 text, so it could not be found again from images.toml; rename it";
    return false;
  }
  // The library writes a few rare texts (a line feed first; three quotes and a line feed)
  // in a form that reads back as another text.
  toml::table table;
  table.insert_or_assign("image", image);
  try {
    if (toml::parse(formatted(table))["image"].value<std::string>() == image) return true;
  } catch (const toml::parse_error&) {
  }
  *why = "its path cannot be stored in images.toml as it is; rename it";
  return false;
}

std::string remembered_image(const std::filesystem::path& user_dir, const std::string& game_id) {
  toml::table table = read_images(user_dir);
  if (auto value = table[game_id].value<std::string>()) return *value;
  return "";
}

bool remember_image(const std::filesystem::path& user_dir, const std::string& game_id,
                    const std::string& image, std::string* error) {
  std::string why;
  if (!can_remember_image(image, &why)) {
    if (error) *error = image + ": " + why;
    return false;
  }
  // Without the lock (a folder that cannot be made or locked) the write is still tried,
  // and a folder that cannot be made fails it with its sentence.
  std::error_code ignored;
  std::filesystem::create_directories(user_dir, ignored);
  os::FileLock lock;
  lock.lock(images_lock_file(user_dir));
  toml::table table = read_images(user_dir);
  table.insert_or_assign(game_id, image);
  const std::string path = os::utf8(images_file(user_dir));
  const std::string bytes = std::string(kHeader) + '\n' + formatted(table) + '\n';
  if (!os::write_file_atomically(path, bytes.data(), bytes.size(), nullptr)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace app
