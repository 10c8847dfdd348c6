// Checking disc images against the known good dumps.
#include "launcher/core/launcher.h"

namespace launcher {

// Not done yet: images are not checked.
void Launcher::verify_next() {}

void Launcher::checkImage(int) {}

}  // namespace launcher
