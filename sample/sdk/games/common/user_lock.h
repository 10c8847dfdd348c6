// The lock a running game holds on .lock-<game id> in its user folder, so that the
// launcher sees that the game runs and a second copy does not share the folder.
#pragma once

#include <string>

namespace ppc {

// Takes a write lock on the first byte of <dir>/.lock-<game id> for the rest of the
// process's life, trying for about 3 seconds while another process holds it. False
// only when another process held it all that time; when the lock cannot be tried at
// all (no such folder, a file system without locks) the game goes on, with a warning.
bool lock_user_folder(const std::string& dir, const std::string& game_id);

}  // namespace ppc
