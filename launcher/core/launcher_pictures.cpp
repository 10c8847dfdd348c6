// Game pictures taken from the disc, folders, links and removing a built program.
#include "launcher/core/launcher.h"

namespace launcher {

// Not done yet: pictures are not extracted, folders and links not opened.
void Launcher::start_art() {}

void Launcher::removeBuild(int) {}

void Launcher::openFolder(const QString&) {}

void Launcher::openLink(const QString&) {}

}  // namespace launcher
