// The start attributes shared by the launcher (starting the game host) and the game host
// (starting the game): the new program leads a process group of its own and finds every
// signal as a fresh program expects it, whatever the starter blocked or ignored.
#pragma once

#include <spawn.h>

namespace launcher {

// Fills `attributes` (initialised by the caller, destroyed by the caller) as above.
void set_fresh_group_attributes(posix_spawnattr_t* attributes);

}  // namespace launcher
