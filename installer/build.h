// Building one game of a package from its disc image, and telling whether it is built.
#pragma once

#include <atomic>
#include <string>

#include "installer/package.h"
#include "installer/reporter.h"

namespace installer {

struct BuildOptions {
  int jobs = 0;                          // compile jobs at once; 0: one per hardware thread
  bool keep_build = false;               // keep build/<id> after a successful build
  std::atomic<bool>* cancel = nullptr;   // a stop request, read at the cancel points
  // A stop request also ends the compile and link jobs that are running (each one's
  // process group) instead of letting them finish; varnok-cli asks for this when it
  // is told to stop by a signal.
  bool cancel_stops_jobs = false;
};

// The installed program of a game: <root>/<executable><executable_suffix>.
std::filesystem::path installed_program(const Package& package, const GameInfo& game);

// True when the game's installed program exists and, run with --version, answers
// "Varnok " + the package version + ":" at the start of its output with exit code 0.
// A program that does not answer within 30 seconds counts as not installed.
bool is_installed(const Package& package, const GameInfo& game);

}  // namespace installer

namespace installer {

// Builds and installs the game from the disc image at the UTF-8 path `image` with the
// compiler program `compiler`: checks and extracts main.dol, recompiles it, compiles
// the generated and runtime sources in parallel, links, replaces the installed program
// and remembers the image. False with one sentence in `error` on failure; a failed
// build never touches the program installed before.
bool install_game(const Package& package, const GameInfo& game, const std::string& image,
                  const std::string& compiler, const BuildOptions& options, const Reporter& reporter,
                  std::string* error);

// `text` as a C string literal, quotes included: quotes and backslashes escaped, and
// bytes outside printable ASCII written as three-digit octal escapes.
std::string c_string_literal(const std::string& text);

}  // namespace installer
