#include "launcher/core/added_image.h"

#include "app/images.h"
#include "disc/image.h"
#include "installer/images.h"

namespace launcher {
namespace {

constexpr std::string_view kSkipped = "; skipped";

// The finder's reason as a sentence: without its "; skipped", capitalised, with a period.
std::string sentence_of(std::string reason) {
  if (reason.size() > kSkipped.size() && reason.ends_with(kSkipped)) reason.resize(reason.size() - kSkipped.size());
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  return reason + ".";
}

}  // namespace

bool identify_added_image(const Home& home, const std::string& path, std::string* game_id, std::string* error) {
  disc::Image image;
  if (!image.open(path, nullptr)) {
    *error = sentence_of(installer::why_not_supported(home.package, path));
    return false;
  }
  const std::string sha1 = disc::dol_sha1(image);
  // The last match wins, by id or by executable; an executable that cannot be read
  // matches no game by its digest.
  const installer::GameInfo* game = nullptr;
  for (const installer::GameInfo& candidate : home.package.games)
    if (candidate.id == image.game_id() || (!sha1.empty() && candidate.dol_sha1 == sha1)) game = &candidate;
  if (!game) {
    *error = "This is " + installer::printable(image.game_id()) + ", not a game Varnok supports (Tarnello 1 or TL 2).";
    return false;
  }
  *game_id = game->id;
  if (game->dol_sha1 != sha1) {
    *error = "This is " + game->title + ", but not a release Varnok supports: its main.dol has the SHA-1 " + sha1 +
             ", and Varnok needs " + game->dol_sha1 + ".";
    return false;
  }
  return app::remember_image(home.user, game->id, path, error);
}

}  // namespace launcher
