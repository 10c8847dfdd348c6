#include "launcher/core/scan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "app/images.h"
#include "installer/build.h"
#include "installer/images.h"
#include "os/utf8.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// What one image file is, found once per scan: a remembered image may also lie in ISO.
struct Identified {
  const installer::GameInfo* game = nullptr;
  std::string why_not;
};

class Pairing {
 public:
  Pairing(const installer::Package& package, std::vector<std::string>* skipped)
      : package_(package), skipped_(skipped) {}

  void remembered(const installer::GameInfo& game, const std::string& image) {
    if (!image.empty() && regular_file(os::utf8_path(image)) && identify(image).game == &game) add(game, image);
  }

  // Every regular file (links followed) with an image extension, in listing order.
  void walk(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code type_error;
      if (!it->is_regular_file(type_error) || !installer::has_image_extension(it->path())) continue;
      const std::string path = os::utf8(it->path());
      const Identified& found = identify(path);
      if (found.game) add(*found.game, path);
      else if (skipped_) skipped_->push_back(os::utf8(it->path().filename()) + ": " + found.why_not);
    }
  }

  // The image paired with the game of this id, or "".
  std::string image_of(const std::string& id) const {
    for (const auto& [game, image] : pairs_)
      if (game->id == id) return image;
    return "";
  }

 private:
  const Identified& identify(const std::string& path) {
    auto it = known_.find(path);
    if (it == known_.end()) {
      Identified found;
      found.game = installer::identify_image(package_, path, &found.why_not);
      it = known_.emplace(path, std::move(found)).first;
    }
    return it->second;
  }

  // The first image found for a game wins.
  void add(const installer::GameInfo& game, const std::string& image) {
    if (std::none_of(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == &game; }))
      pairs_.emplace_back(&game, image);
  }

  const installer::Package& package_;
  std::vector<std::string>* skipped_;
  std::map<std::string, Identified> known_;
  std::vector<std::pair<const installer::GameInfo*, std::string>> pairs_;
};

}  // namespace

std::vector<ScanResult> scan_images(const Home& home, std::vector<std::string>* skipped) {
  std::vector<ScanResult> results;
  if (home.games.empty()) return results;

  const installer::Package& package = home.package;
  Pairing pairing(package, skipped);
  if (!package.root.empty()) {
    // Builds remember their images in the package's own user folder.
    const fs::path builds_user = package.root / "user";
    for (const installer::GameInfo& game : package.games)
      pairing.remembered(game, app::remembered_image(builds_user, game.id));
    pairing.walk(package.root / "ISO");
    pairing.walk(package.root / "private");
  }

  for (const HomeGame& game : home.games) {
    ScanResult result;
    // The image added in this launcher's user folder is taken as it is.
    const std::string remembered = app::remembered_image(home.user, game.info.id);
    result.image = !remembered.empty() && regular_file(os::utf8_path(remembered)) ? remembered
                                                                                   : pairing.image_of(game.info.id);
    if (result.image.empty()) {
      result.state = kNoImage;
      if (!remembered.empty())
        result.note = "Its disc image is no longer at " + remembered + ". Add it again from where it is now.";
    } else if (!regular_file(game.exe)) {
      result.state = kNotBuilt;
    } else if (home.is_package) {
      result.state = installer::is_installed(package, game.info) ? kReady : kOutOfDate;
    } else {
      result.state = kReady;
    }
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace launcher
