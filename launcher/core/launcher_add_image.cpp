// Adding a disc image that the user dropped or chose.
#include "launcher/core/launcher.h"

namespace launcher {

// Not done yet: an added image is not taken.
void Launcher::addImage(const QUrl&) {}

void Launcher::dismissImageError(int) {}

}  // namespace launcher
