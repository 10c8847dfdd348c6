// The games' logs in the user folder: logs/<id>.log for the current or last run, and
// logs/<id>.1.log for the run before it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace launcher {

// user/logs/<id>.log; touches no file.
std::filesystem::path game_log_path(const std::filesystem::path& user, const std::string& game_id);

// Before a run: makes user/logs and moves the last log to <id>.1.log, replacing the one
// before. Never fails: whatever happens, the game's log goes to the returned path.
std::filesystem::path rotate_game_log(const std::filesystem::path& user, const std::string& game_id);

// The last `limit` bytes of a file (all of a shorter one); empty when it cannot be read.
// The cut may fall inside a line or a UTF-8 sequence.
std::string read_file_tail(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace launcher
