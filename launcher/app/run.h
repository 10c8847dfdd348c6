// The launcher program from its command line to its exit code.
#pragma once

#include <QUrl>

namespace launcher {

// Runs the launcher with `document` as the window's root document.
int run(int argc, char** argv, const QUrl& document);

}  // namespace launcher
