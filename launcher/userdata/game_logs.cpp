#include "launcher/userdata/game_logs.h"

#include <fstream>
#include <system_error>

#include "os/utf8.h"

namespace fs = std::filesystem;

namespace launcher {

// Builds per-game log paths under user/logs, keeps one earlier log when rotating, and reads the
// end of a file. Rotation ignores every error, so a run always receives a path.
fs::path game_log_path(const fs::path& user, const std::string& game_id) {
  return user / "logs" / os::utf8_path(game_id + ".log");
}

fs::path rotate_game_log(const fs::path& user, const std::string& game_id) {
  const fs::path log = game_log_path(user, game_id);
  std::error_code ec;
  fs::create_directories(log.parent_path(), ec);
  if (fs::exists(log, ec)) {
    // On POSIX, rename replaces an existing ".1.log", so only one earlier run is kept.
    fs::rename(log, user / "logs" / os::utf8_path(game_id + ".1.log"), ec);
  }
  return log;
}

std::string read_file_tail(const fs::path& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff size = in.tellg();
  if (size < 0) return "";
  const std::streamoff start =
      static_cast<std::uint64_t>(size) > limit ? size - static_cast<std::streamoff>(limit) : 0;
  in.seekg(start);
  std::string text(static_cast<std::size_t>(size - start), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount trims the text when the file shrank after its size was taken.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace launcher
