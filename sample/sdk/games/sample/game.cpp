// The sample game's part of the program: it has no hooks and no test menu.
#include <cstdio>

#include "game.h"

namespace ppc {

void game_start(Context&, u8*, const GameOptions& options) {
  if (options.test_menu) std::fprintf(stderr, "[unseen] The sample game has no test menu; it starts as usual.\n");
  std::fflush(stderr);
}

}  // namespace ppc
