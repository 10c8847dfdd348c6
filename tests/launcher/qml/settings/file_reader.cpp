/*
 * Reads the controls file in a loop on its own thread and counts each read, and each read that
 * fails the completeness check: all four sections are tables and rumble parses as a boolean. start
 * clears the counters and restarts the thread; stop ends the loop and joins it.
 */
#include "file_reader.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>
#include <string>

namespace screens_rig {
namespace {

bool whole(const std::string& text) {
  try {
    const toml::table table = toml::parse(text);
    for (const char* section : {"keyboard", "gamepad", "joystick", "steering"})
      if (!table[section].is_table()) return false;
    // The last key of the file.
    return table["force_feedback"]["rumble"].is_boolean();
  } catch (const toml::parse_error&) {
    return false;
  }
}

}  // namespace

void ControlsFileReader::start() {
  stop();
  reads_ = 0;
  torn_ = 0;
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void ControlsFileReader::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

void ControlsFileReader::run() {
  const std::string path = path_.toStdString();
  while (running_) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened is tried again at once and is not counted as a read.
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    ++reads_;
    if (!whole(text.str())) ++torn_;
  }
}

}  // namespace screens_rig
