/*
 * Reads the command line in two stages. asks_for_version scans the raw argv before any Qt object
 * exists. parse_command_line runs a QCommandLineParser once the application object is up and
 * copies each option into StartOptions. version_line is the text printed for --version.
 */
#include "launcher/app/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

#include "launcher/core/versions.h"

namespace launcher {

bool asks_for_version(int argc, char** argv) {
  // The loop starts at 1 to skip the program name, and only an exact match counts, so
  // "--version=1" does not.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) return true;
  return false;
}

QString version_line() {
  // The newline is included because the caller writes the line out unchanged.
  return QString("Varnok Launcher %1 (Varnok %2)\n").arg(kLauncherVersion, kBuilderVersion);
}

StartOptions parse_command_line() {
  QCommandLineParser parser;
  parser.setApplicationDescription("The Varnok launcher");
  parser.addHelpOption();
  const QCommandLineOption home("home", "The Varnok folder to look after.", "dir");
  const QCommandLineOption user_dir("user-dir", "Settings and saves (default: <home>/user).", "dir");
  const QCommandLineOption smoke_test("smoke-test", "Load the interface and quit.");
  const QCommandLineOption screenshot("screenshot-ui", "Save a picture of the window and quit.", "file");
  const QCommandLineOption game("game", "The game to show first (its ID).", "id");
  const QCommandLineOption view("view", "What to show first (home, play, saves, news, dx, settings/<page>).", "view");
  const QCommandLineOption play("play", "Start the game at once (for shortcuts).");
  parser.addOptions({home, user_dir, smoke_test, screenshot, game, view, play});
  parser.addPositionalArgument("image", "Disc images to add (dropped on Varnok).", "[image...]");
  // This needs the application object to exist already, because it is dereferenced here.
  parser.process(*QCoreApplication::instance());

  StartOptions options;
  // value() gives an empty string for an absent option, so an empty field means the option was not
  // given.
  options.home = parser.value(home);
  options.user_dir = parser.value(user_dir);
  options.smoke_test = parser.isSet(smoke_test);
  options.screenshot = parser.value(screenshot);
  options.game = parser.value(game);
  options.view = parser.value(view);
  options.play = parser.isSet(play);
  // Arguments not taken by an option are disc images, kept in the order given.
  options.images = parser.positionalArguments();
  return options;
}

}  // namespace launcher
