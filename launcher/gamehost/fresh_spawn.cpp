/*
 * Sets spawn attributes so the child starts with no signal blocked, every signal at its default
 * action, and a new process group of its own.
 */
#include "launcher/gamehost/fresh_spawn.h"

#include <signal.h>

namespace launcher {

void set_fresh_group_attributes(posix_spawnattr_t* attributes) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(attributes, &none);
  posix_spawnattr_setsigdefault(attributes, &all);
  posix_spawnattr_setpgroup(attributes, 0);
  posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace launcher
