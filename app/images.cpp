#include "app/images.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>

#include "os/atomic_write.h"
#include "os/utf8.h"

namespace app {
namespace {

constexpr const char* kHeader =
    "# The disc image each game was installed from (written by the installer).";

std::filesystem::path images_file(const std::filesystem::path& dir) { return dir / "images.toml"; }

// A missing or broken file reads as an empty table; the next write replaces it.
toml::table read_images(const std::filesystem::path& dir) {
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

}  // namespace

std::string remembered_image(const std::filesystem::path& user_dir, const std::string& game_id) {
  toml::table table = read_images(user_dir);
  if (auto value = table[game_id].value<std::string>()) return *value;
  return "";
}

bool remember_image(const std::filesystem::path& user_dir, const std::string& game_id,
                    const std::string& image, std::string* error) {
  toml::table table = read_images(user_dir);
  table.insert_or_assign(game_id, image);
  std::ostringstream text;
  text << kHeader << '\n' << table << '\n';
  const std::string path = os::utf8(images_file(user_dir));
  const std::string bytes = text.str();
  if (!os::write_file_atomically(path, bytes.data(), bytes.size(), nullptr)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace app
