// launcher.toml: what the launcher itself remembers between runs.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace launcher {

// One cached verdict of a disc image check.
struct ImageCheck {
  std::string image;          // UTF-8 path
  std::uint64_t size = 0;     // bytes
  std::uint64_t modified = 0; // last-write time in file-clock ticks
  std::string verdict;        // "good", "bad" or "unknown"
  std::string dump;           // title of the matching known dump
  std::string note;           // the finding in words

  bool operator==(const ImageCheck&) const = default;
};

struct LauncherPrefs {
  std::string game;             // id of the game chosen last
  int on_launch = 0;            // a Launcher::LaunchAction
  int window_width = 1280;
  int window_height = 760;
  bool news_enabled = true;
  std::string news_url;
  std::set<std::string> news_seen;
  std::map<std::string, ImageCheck> image_checks;  // by game id
};

// Reads the file into *prefs, keeping the current value of every key that is absent or
// unusable. True also when the file cannot be opened (it may not exist yet). A file
// that is not TOML leaves *prefs as it was, returns false with the parser's reason, and
// is moved aside as <path>.bad so that the next write does not destroy it.
bool read_prefs(const std::string& path, LauncherPrefs* prefs, std::string* error);

// Writes the whole file under its header line. False with "cannot write " + path.
bool write_prefs(const std::string& path, const LauncherPrefs& prefs, std::string* error);

}  // namespace launcher
