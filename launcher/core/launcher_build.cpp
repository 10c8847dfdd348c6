// Building a game: with the builder library in a package, with CMake in a source tree.
#include <QProcess>

#include "launcher/core/launcher.h"

namespace launcher {

// Not done yet: builds are not started.
void Launcher::build(int) {}

void Launcher::cancelBuild() {}

void Launcher::stop_cmake() {
  cmake_->kill();
  cmake_->waitForFinished(5000);
}

}  // namespace launcher
