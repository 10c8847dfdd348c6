// What each game's own sources (the package's game_sources) supply to the common main.
#pragma once

#include "ppc/context.h"

namespace ppc {

struct GameOptions {
  bool test_menu = false;  // --test-menu: start in the game's test menu, if it has one
  bool game_log = false;   // --game-log: the game logs what it does in more detail
};

// Called once guest memory holds the executable and ctx its initial state, just before
// the guest starts: installs the game's hooks and applies the options.
void game_start(Context& ctx, u8* base, const GameOptions& options);

}  // namespace ppc
