/*
 * Backs up, lists, restores and deletes copies of a user folder's game data, kept as subfolders of
 * user/backups named by local time, and resets one game's data files. Game data is every top-level
 * entry of the user folder except four fixed names and lock entries. A restore first backs up the
 * current data, copies the chosen backup into a staging folder under backups/, then swaps entries
 * in by renames that undo themselves on failure. BackupSizes caches folder sizes from one listing
 * to the next.
 */
#include "launcher/userdata/backups.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <system_error>

#include "launcher/userdata/file_tree.h"
#include "os/utf8.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

constexpr std::array<const char*, 4> kNotGameData = {"backups", "logs", "art", "screenshots"};
constexpr const char* kLockPrefix = ".lock-";
constexpr std::array<const char*, 3> kCabinetPrefixes = {"tribackup_", "backup_", "tridimm_"};
// The folder under backups/ where a restore gathers the backup's data before swapping
// it in; it lies on the same volume as the game data, so the swap is a few renames.
constexpr const char* kStaging = ".restoring";

void fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string failure(const char* what, const fs::path& path, const std::error_code& ec) {
  return what + os::utf8(path) + ": " + ec.message();
}

fs::path backups_folder(const fs::path& user) { return user / "backups"; }

// An empty Clock means the system clock; a given one replaces it.
std::chrono::system_clock::time_point now(const Clock& clock) {
  return clock ? clock() : std::chrono::system_clock::now();
}

// The names of the game data entries at the top of `folder`.
bool game_data_names(const fs::path& folder, std::vector<fs::path>* names, std::error_code& ec) {
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    fs::path name = it->path().filename();
    if (is_game_data(os::utf8(name))) names->push_back(std::move(name));
  }
  return !ec;
}

// A name of one path component that cannot climb out of its folder.
bool plain_name(const std::string& name) {
  // The two-character search string holds "/" and a NUL, so a name containing either is refused,
  // along with "", "." and "..".
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Moves each named entry from one folder to another; on a failure moves the ones
// already moved back and gives the entry that failed.
bool move_entries(const std::vector<fs::path>& names, const fs::path& from, const fs::path& to,
                  fs::path* failed, std::error_code& ec) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    fs::rename(from / names[i], to / names[i], ec);
    if (ec) {
      *failed = from / names[i];
      std::error_code ignored;
      while (i-- > 0) fs::rename(to / names[i], from / names[i], ignored);
      return false;
    }
  }
  return true;
}

// Puts the game data gathered in `incoming` in place of the user folder's, keeping the
// old entries in `outgoing` until every new one is in place.
bool swap_in(const fs::path& user, const fs::path& incoming, const fs::path& outgoing,
             std::string* error) {
  std::error_code ec;
  std::vector<fs::path> current, restored;
  if (!game_data_names(user, &current, ec)) {
    fail(error, failure("cannot read ", user, ec));
    return false;
  }
  if (!game_data_names(incoming, &restored, ec)) {
    fail(error, failure("cannot read ", incoming, ec));
    return false;
  }
  fs::create_directory(outgoing, ec);
  fs::path failed;
  if (!move_entries(current, user, outgoing, &failed, ec)) {
    fail(error, failure("Cannot remove ", failed, ec));
    return false;
  }
  // When a restored entry cannot come in, move_entries has already returned the moved ones to
  // incoming. The old entries then go back from outgoing to the user folder.
  if (!move_entries(restored, incoming, user, &failed, ec)) {
    fail(error, failure("cannot copy ", failed, ec));
    std::error_code ignored;
    move_entries(current, outgoing, user, &failed, ignored);
    return false;
  }
  return true;
}

// A fresh folder for a restore's staging, under backups/.
fs::path make_staging(const fs::path& user, std::error_code& ec) {
  fs::create_directories(backups_folder(user), ec);
  for (unsigned n = 1;; ++n) {
    // Tries ".restoring", then ".restoring 2", ".restoring 3" and so on. create_directory returns
    // false without an error for a name that exists, so the loop stops only on a new folder or a
    // real error.
    fs::path staging = backups_folder(user) / (n == 1 ? std::string(kStaging)
                                                      : kStaging + (" " + std::to_string(n)));
    if (fs::create_directory(staging, ec)) return staging;
    if (ec) return {};
  }
}

}  // namespace

std::uint64_t BackupSizes::size_of(const fs::path& folder, const std::string& name) {
  struct stat st{};
  // When stat fails, the size is computed afresh and nothing is cached.
  if (::stat(folder.c_str(), &st) != 0) return tree_size(folder);
  const std::int64_t changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  Known& known = known_[name];
  // The cached size is reused while the folder's device, inode and status-change time in
  // nanoseconds are all the same. Any difference recomputes it.
  if (known.device != st.st_dev || known.inode != st.st_ino || known.changed_ns != changed_ns) {
    known = {st.st_dev, st.st_ino, changed_ns, tree_size(folder)};
  }
  return known.size;
}

void BackupSizes::keep_only(const std::vector<Backup>& listed) {
  // Forgets the sizes of names no longer listed, so deleted backups leave no entries behind.
  std::erase_if(known_, [&](const auto& entry) {
    return std::none_of(listed.begin(), listed.end(),
                        [&](const Backup& b) { return b.name == entry.first; });
  });
}

bool is_game_data(const std::string& name) {
  for (const char* excluded : kNotGameData) {
    if (name == excluded) return false;
  }
  // rfind at position 0 matches the prefix only at the start, so ".lock-x" is excluded and
  // "a.lock-" is not.
  return name.rfind(kLockPrefix, 0) != 0;
}

bool copy_game_data(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  std::vector<fs::path> names;
  std::error_code read_ec;
  // A listing error is held back: the entries read before it are still copied, and the error is
  // reported afterwards.
  game_data_names(from, &names, read_ec);
  for (const fs::path& name : names) {
    if (!copy_tree(from / name, to / name, ec)) {
      fail(error, failure("cannot copy ", from / name, ec));
      return false;
    }
  }
  if (read_ec) {
    fail(error, failure("cannot read ", from, read_ec));
    return false;
  }
  return true;
}

std::string backup_timestamp(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[64];
  // Every field has a fixed width, so these names sort by time as plain text.
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

std::string backup_timestamp() { return backup_timestamp(std::chrono::system_clock::now()); }

std::string back_up(const fs::path& user, const std::string& label, std::string* error,
                    const Clock& clock) {
  const std::string tail = label.empty() ? "" : " " + label;
  std::string name = backup_timestamp(now(clock)) + tail;
  for (unsigned n = 2;; ++n) {
    std::error_code ec;
    if (!fs::exists(backups_folder(user) / os::utf8_path(name), ec)) break;
    // On a clash, the clock is read again and a counter goes before the label. If "T before
    // restoring" is taken, the next try is "T (2) before restoring".
    name = backup_timestamp(now(clock)) + " (" + std::to_string(n) + ")" + tail;
  }
  if (!copy_game_data(user, backups_folder(user) / os::utf8_path(name), error)) return "";
  return name;
}

std::vector<Backup> list_backups(const fs::path& user, BackupSizes* sizes) {
  std::vector<Backup> backups;
  std::error_code ec;
  fs::directory_iterator it(backups_folder(user), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    Backup backup;
    backup.name = os::utf8(it->path().filename());
    backup.size = sizes ? sizes->size_of(it->path(), backup.name) : tree_size(it->path());
    backups.push_back(std::move(backup));
  }
  std::sort(backups.begin(), backups.end(),
            [](const Backup& a, const Backup& b) { return a.name > b.name; });
  if (sizes) sizes->keep_only(backups);
  return backups;
}

bool is_backup(const fs::path& user, const std::string& name) {
  std::error_code ec;
  return plain_name(name) && fs::is_directory(backups_folder(user) / os::utf8_path(name), ec);
}

bool restore_backup(const fs::path& user, const std::string& name, std::string* error,
                    const Clock& clock) {
  if (!is_backup(user, name)) {
    fail(error, "There is no backup called \"" + name + "\".");
    return false;
  }
  // The current data is backed up first, and if that fails nothing has been touched.
  if (back_up(user, "before restoring", error, clock).empty()) return false;

  std::error_code ec;
  const fs::path staging = make_staging(user, ec);
  if (staging.empty()) {
    fail(error, failure("cannot copy ", backups_folder(user) / kStaging, ec));
    return false;
  }
  const fs::path incoming = staging / "new";
  bool ok = copy_game_data(backups_folder(user) / os::utf8_path(name), incoming, error) &&
            swap_in(user, incoming, staging / "old", error);
  // What is left here is the old game data after a swap, or the unused copy after a
  // failure; the "before restoring" backup holds the old data either way.
  fs::remove_all(staging, ec);
  return ok;
}

bool delete_backup(const fs::path& user, const std::string& name, std::string* error) {
  if (name.empty()) {
    fail(error, "No backup selected");
    return false;
  }
  std::error_code ec;
  // symlink_status counts a dangling link as present, so such a link goes on to the checks below.
  // Names that are not plain skip this step and are refused by is_backup.
  if (plain_name(name) &&
      !fs::exists(fs::symlink_status(backups_folder(user) / os::utf8_path(name), ec))) {
    return true;  // already gone
  }
  if (!is_backup(user, name)) {
    fail(error, "There is no backup called \"" + name + "\".");
    return false;
  }
  // A backup that is a link to a folder loses the link, never the folder behind it.
  fs::remove_all(backups_folder(user) / os::utf8_path(name), ec);
  if (ec) {
    fail(error, "Failed to delete backup: " + ec.message());
    return false;
  }
  return true;
}

std::vector<fs::path> game_data_files(const fs::path& user, const std::string& game_id) {
  std::vector<fs::path> files;
  for (const char* prefix : kCabinetPrefixes) {
    fs::path file = user / os::utf8_path(prefix + game_id + ".bin");
    std::error_code ec;
    fs::file_status target = fs::status(file, ec);
    // status follows links, so missing targets and folders are skipped, and the next test skips
    // any file that is itself a link.
    if (ec || !fs::exists(target) || fs::is_directory(target)) continue;
    if (fs::is_symlink(fs::symlink_status(file, ec)) || ec) continue;
    files.push_back(std::move(file));
  }
  return files;
}

bool reset_game_data(const fs::path& user, const std::string& game_id, std::string* error,
                     const Clock& clock) {
  std::vector<fs::path> files = game_data_files(user, game_id);
  // With no data files there is nothing to reset, and no backup is made.
  if (files.empty()) return true;
  if (back_up(user, "before resetting " + game_id, error, clock).empty()) return false;
  for (const fs::path& file : files) {
    std::error_code ec;
    // Files are deleted in prefix order. A failure stops there, and the files already deleted
    // remain in the backup made above.
    fs::remove(file, ec);
    if (ec) {
      fail(error, failure("Cannot delete ", file, ec));
      return false;
    }
  }
  return true;
}

}  // namespace launcher
