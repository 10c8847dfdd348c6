// Which folder the launcher looks after, and whether it may run there at all.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

#include "launcher/app/options.h"
#include "launcher/core/home.h"

namespace launcher {

// A start-up problem the window shows instead of the games.
struct Refusal {
  QString title;
  QString text;
};

// Why the program must not run from its folder `app_dir` when the system's temporary
// folder is `temp_dir`: from inside a zip archive that a file manager unpacked there, or
// from a translocated macOS bundle. Nothing when it may.
std::optional<Refusal> refusal(const QString& app_dir, const QString& temp_dir);

// The home and, when it cannot be used, why.
struct OpenedHome {
  Home home;
  QString error;  // the launcher's homeError; empty when the home is usable
  QString title;  // its homeErrorTitle
};

// Finds and loads the home for these options: the --home folder, else the one that
// holds the program in `app_dir`. Without --home the refusals apply. A refused or
// unloadable home keeps only its folder and user folder; a package folder that cannot
// be written keeps its games.
OpenedHome open_home(const StartOptions& options, const QString& app_dir, const QString& temp_dir);

// The file's path in the home's user folder, or "" when the home has no games.
QString user_file_path(const Home& home, const QString& name);

}  // namespace launcher
