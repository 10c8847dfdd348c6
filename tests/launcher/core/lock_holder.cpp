// Holds the user-folder lock of one game the way a running game does, says "locked" on
// its standard output, and lets go when its standard input closes.
//
//   lock_holder USER_DIR GAME_ID
#include <cstdio>

#include "app/user_lock.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (!app::lock_user_dir(argv[1], argv[2])) return 1;
  std::puts("locked");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
