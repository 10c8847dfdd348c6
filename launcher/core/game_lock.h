// Which game runs: a running game holds the lock on .lock-<id> in its user folder for
// its whole run, whoever started it.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// True only when <user>/.lock-<id> exists and another process holds its lock. Never
// creates the file and never keeps a lock.
bool is_user_dir_locked(const std::filesystem::path& user, const std::string& id);

}  // namespace launcher
