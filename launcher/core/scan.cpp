#include "launcher/core/scan.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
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

// The games paired with images, the first image found for a game winning.
class Pairing {
 public:
  using Found = std::function<void(const std::string& id)>;

  Pairing(const installer::Package& package, std::vector<std::string>* skipped, Found found)
      : package_(package), skipped_(skipped), found_(std::move(found)) {}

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
      // As the builder's finder: an image whose path images.toml cannot hold is passed over.
      std::string why;
      if (!app::can_remember_image(path, &why)) {
        if (skipped_) skipped_->push_back(os::utf8(it->path().filename()) + ": " + why + "; skipped");
        continue;
      }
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

  void add(const installer::GameInfo& game, const std::string& image) {
    if (std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == &game; })) return;
    pairs_.emplace_back(&game, image);
    found_(game.id);
  }

  const installer::Package& package_;
  std::vector<std::string>* skipped_;
  Found found_;
  std::map<std::string, Identified> known_;
  std::vector<std::pair<const installer::GameInfo*, std::string>> pairs_;
};

// Asks each built game of a package for its version, once, as soon as the game is known
// to have an image: starting a program takes about as long as identifying a few images,
// so the answers come while the scan goes on.
class VersionQuestions {
 public:
  explicit VersionQuestions(const Home& home) : home_(home), answers_(home.games.size()) {}

  void ask(std::size_t game) {
    if (!home_.is_package || answers_[game].valid() || !regular_file(home_.games[game].exe)) return;
    try {
      answers_[game] = std::async(std::launch::async, installer::is_installed, std::cref(home_.package),
                                  std::cref(home_.games[game].info));
    } catch (const std::system_error&) {
      // No thread: the game is asked when its answer is needed.
    }
  }

  void ask(const std::string& id) {
    for (std::size_t game = 0; game < home_.games.size(); ++game)
      if (home_.games[game].info.id == id) ask(game);
  }

  bool installed(std::size_t game) {
    return answers_[game].valid() ? answers_[game].get()
                                  : installer::is_installed(home_.package, home_.games[game].info);
  }

 private:
  const Home& home_;
  std::vector<std::future<bool>> answers_;
};

}  // namespace

std::vector<ScanResult> scan_images(const Home& home, std::vector<std::string>* skipped) {
  std::vector<ScanResult> results;
  if (home.games.empty()) return results;

  VersionQuestions versions(home);
  // The image each game was given in this launcher's user folder is taken as it is.
  std::vector<std::string> own(home.games.size());
  for (std::size_t i = 0; i < home.games.size(); ++i) {
    own[i] = app::remembered_image(home.user, home.games[i].info.id);
    if (!own[i].empty() && regular_file(os::utf8_path(own[i]))) versions.ask(i);
  }

  Pairing pairing(home.package, skipped, [&](const std::string& id) { versions.ask(id); });
  if (!home.package.root.empty()) {
    // Builds remember their images in the package's own user folder.
    const fs::path builds_user = home.package.root / "user";
    for (const installer::GameInfo& game : home.package.games)
      pairing.remembered(game, app::remembered_image(builds_user, game.id));
    pairing.walk(home.package.root / "ISO");
    pairing.walk(home.package.root / "private");
  }

  for (std::size_t i = 0; i < home.games.size(); ++i) {
    const HomeGame& game = home.games[i];
    ScanResult result;
    result.image = !own[i].empty() && regular_file(os::utf8_path(own[i])) ? own[i] : pairing.image_of(game.info.id);
    if (result.image.empty()) {
      result.state = kNoImage;
      if (!own[i].empty())
        result.note = "Its disc image is no longer at " + own[i] + ". Add it again from where it is now.";
    } else if (!regular_file(game.exe)) {
      result.state = kNotBuilt;
    } else if (home.is_package) {
      result.state = versions.installed(i) ? kReady : kOutOfDate;
    } else {
      result.state = kReady;
    }
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace launcher
