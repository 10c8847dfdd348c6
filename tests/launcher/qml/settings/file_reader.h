// A reader that polls a controls.toml on a thread of its own, as a game starting at any
// moment would read it, and counts the readings that were not a whole file.
#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace screens_rig {

class ControlsFileReader {
 public:
  explicit ControlsFileReader(QString path) : path_(std::move(path)) {}
  ~ControlsFileReader() { stop(); }
  ControlsFileReader(const ControlsFileReader&) = delete;
  ControlsFileReader& operator=(const ControlsFileReader&) = delete;

  void start();
  void stop();

  // Readings so far; a torn one did not parse as TOML or lacked a section or key that
  // the launcher always writes. A missing file counts as neither.
  int reads() const { return reads_.load(); }
  int torn() const { return torn_.load(); }

 private:
  void run();

  QString path_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> reads_{0};
  std::atomic<int> torn_{0};
};

}  // namespace screens_rig
