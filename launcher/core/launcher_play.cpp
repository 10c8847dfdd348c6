// Playing a game: starting its program and following it to its end.
#include "launcher/core/launcher.h"

namespace launcher {

// Not done yet: games are not started from here.
void Launcher::play(int, bool, bool) {}

}  // namespace launcher
