// The launcher's command line.
#pragma once

#include <QString>
#include <QStringList>

namespace launcher {

struct StartOptions {
  QString home;        // --home, as given; empty when absent
  QString user_dir;    // --user-dir
  QString game;        // --game: the game to show first
  QString view;        // --view: what to show first
  QString screenshot;  // --screenshot-ui: where to save the picture
  bool smoke_test = false;
  bool play = false;
  QStringList images;  // disc images to add
};

// True when any argument after the program's name is "--version"; it is answered
// before anything else exists.
bool asks_for_version(int argc, char** argv);

// The line --version prints.
QString version_line();

// Reads the application's arguments. Help and usage errors are answered by the parser,
// which then ends the program.
StartOptions parse_command_line();

}  // namespace launcher
