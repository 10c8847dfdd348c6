// The disc image scan: which image each game of the home uses and what state it is in,
// worked out from the disk on a worker thread (it opens images and runs built games).
#pragma once

#include <string>
#include <vector>

#include "launcher/core/home.h"

namespace launcher {

// The states a scan gives a game, with the values of Launcher::State.
enum ScanState : int { kNoImage = 0, kNotBuilt = 1, kOutOfDate = 2, kReady = 3 };

struct ScanResult {
  int state = kNoImage;
  std::string image;  // UTF-8 path of the disc image used, "" when none
  std::string note;   // why there is no usable image; "" otherwise
};

// One result per game of the home, in its order. Each image file that was passed over
// adds a line "<file name>: <reason>" to `skipped` when it is given. Every image is
// opened once and every built game asked for its version once.
std::vector<ScanResult> scan_images(const Home& home, std::vector<std::string>* skipped);

}  // namespace launcher
