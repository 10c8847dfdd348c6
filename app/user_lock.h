// The per-name lock file of a user folder, ".lock-<name>": a running game holds it
// for its whole run, and the launcher tests it to see which game runs.
#pragma once

#include <filesystem>
#include <string>

namespace app {

// Takes the lock on the first byte of <dir>/.lock-<name> for the rest of the
// process's life. False only when another process held it for the whole wait
// (about 3 seconds); true also when the lock cannot be tried at all, so that a
// game still starts (a warning line then goes to standard error).
bool lock_user_dir(const std::filesystem::path& dir, const std::string& name);

}  // namespace app
