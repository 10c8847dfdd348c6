// settings.toml: the file the games read at their start and rewrite from their menu.
#pragma once

#include <string>

#include "launcher/settings/settings.h"

namespace launcher {

// Reads the file over the values already in `settings`. A missing file is the state
// before the first save: true, nothing changed, no message. A file that is not valid
// TOML gives false with "<path>: line <N>: <description>"; one that exists but cannot
// be read gives false with "cannot read <path>: <reason>". The record changes only
// after a successful parse; values of a wrong type are kept, numbers out of range
// clamped, and unknown names reported in `message` as joined warnings.
bool read_settings(const std::string& path, Settings& settings, std::string* message);

// Writes the whole file from its commented template and saves it atomically; on
// failure `error` holds the saving function's text.
bool write_settings(const std::string& path, const Settings& settings, std::string* error);

// The text as a TOML basic string, quotes included. Control characters are dropped
// (the games' menus cannot show them), so the result is always valid TOML.
std::string toml_quote(const std::string& text);

// Joins warnings into one line: "<path>: first; second".
void append_warning(std::string& warnings, const std::string& path, const std::string& warning);

}  // namespace launcher
