/*
 * Answers whether a game runs by probing its user-folder lock file.
 */
#include "launcher/core/game_lock.h"

#include "os/file_lock.h"

namespace launcher {

bool is_user_dir_locked(const std::filesystem::path& user, const std::string& id) {
  return os::lock_held(user / (".lock-" + id));
}

}  // namespace launcher
