// The user's game data and its backups. Game data is every top-level entry of the user
// folder except backups, logs, art, screenshots and the ".lock-" files; a backup is a
// copy of all of it in a dated folder under backups/. Failures return false (or an
// empty name) with a sentence for the user in `error`.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace launcher {

// The wall clock that dates backups; tests pass a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;

struct Backup {
  std::string name;         // the folder's name under backups/
  std::uint64_t size = 0;   // bytes of the files inside, at any depth
};

// Backup sizes already walked, so that listing many large backups again costs one
// lookup per backup. A size is walked again when the backup's folder is no longer
// the same folder or its entries changed.
class BackupSizes {
 public:
  std::uint64_t size_of(const std::filesystem::path& folder, const std::string& name);
  // Forgets the backups that are not named.
  void keep_only(const std::vector<Backup>& listed);

 private:
  struct Known {
    std::uint64_t device = 0, inode = 0;
    std::int64_t changed_ns = 0;
    std::uint64_t size = 0;
  };
  std::map<std::string, Known> known_;
};

// Whether a top-level name of the user folder is game data.
bool is_game_data(const std::string& name);

// Copies the game data entries of `from` into `to` (made as needed), replacing files
// of the same names. Links are copied as links, never followed.
bool copy_game_data(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string* error);

// The time part of a backup name: local time as "%Y-%m-%d %H-%M-%S".
std::string backup_timestamp(std::chrono::system_clock::time_point when);
std::string backup_timestamp();

// Backs up the game data into backups/<time>[ (N)][ <label>]; returns the name.
std::string back_up(const std::filesystem::path& user, const std::string& label,
                    std::string* error, const Clock& clock = {});

// The backups, newest first (names descending by bytes), with their sizes. With
// `sizes`, a backup is walked only the first time it is seen.
std::vector<Backup> list_backups(const std::filesystem::path& user, BackupSizes* sizes = nullptr);

// Whether `name` is one that list_backups gives: a folder directly under backups/.
bool is_backup(const std::filesystem::path& user, const std::string& name);

// Makes a "before restoring" backup, then replaces the game data with the backup's.
// The backup is copied in beside the backups first and only then swapped in, so a
// failure leaves the game data as it was.
bool restore_backup(const std::filesystem::path& user, const std::string& name,
                    std::string* error, const Clock& clock = {});

// Removes a backup; one that is already gone counts as removed.
bool delete_backup(const std::filesystem::path& user, const std::string& name, std::string* error);

// The game's cabinet data files that exist: tribackup_, backup_ and tridimm_<id>.bin.
std::vector<std::filesystem::path> game_data_files(const std::filesystem::path& user,
                                                   const std::string& game_id);

// Removes the game's cabinet data files after backing them up.
bool reset_game_data(const std::filesystem::path& user, const std::string& game_id,
                     std::string* error, const Clock& clock = {});

}  // namespace launcher
