// The image scan: a worker pairs the games with disc images and works out each game's
// state; the GUI thread applies the result of the latest scan only.
#include <algorithm>
#include <system_error>

#include "launcher/art/game_art.h"
#include "launcher/core/launcher.h"

namespace launcher {

void Launcher::refresh() {
  // Requests during a scan become one more scan after it.
  if (checking_) {
    refresh_pending_ = true;
    return;
  }
  if (refresh_thread_.joinable()) refresh_thread_.join();
  checking_ = true;
  emit checkingChanged();
  ++refresh_generation_;
  try {
    refresh_thread_ = std::thread(&Launcher::scan_thread, this, refresh_generation_, home_);
  } catch (const std::system_error& e) {
    // Without a worker the rows keep what they show; the checking period still ends.
    qWarning("image scan: %s", e.what());
    checking_ = false;
    emit checkingChanged();
  }
}

void Launcher::scan_thread(Launcher* launcher, int generation, Home home) {
  std::vector<std::string> lines;
  std::vector<ScanResult> results = scan_images(home, &lines);
  QStringList skipped;
  for (const std::string& line : lines) skipped.append(QString::fromStdString(line));
  QMetaObject::invokeMethod(
      launcher,
      [launcher, generation, results = std::move(results), skipped]() mutable {
        launcher->apply_scan(generation, std::move(results), skipped);
      },
      Qt::QueuedConnection);
}

void Launcher::apply_scan(int generation, std::vector<ScanResult> results, QStringList skipped) {
  checking_ = false;
  const bool latest = generation == refresh_generation_;
  if (latest) {
    skipped_images_ = std::move(skipped);
    const int count = std::min(games_.rowCount(), static_cast<int>(results.size()));
    for (int i = 0; i < count; ++i) {
      GameRow row = games_.rows()[i];
      row.gameState = results[i].state;
      row.image = QString::fromStdString(results[i].image);
      row.imageNote = QString::fromStdString(results[i].note);
      const GameArt art = cached_art(art_folder(row.gameId), row.image);
      row.logo = art.logo;
      row.tile = art.tile;
      row.heroes = art.heroes;
      const ImageCheck* check = find_image_check(row.gameId, row.image);
      row.dumpCheck = check ? verdict_state(check->verdict) : NotChecked;
      row.dumpName = check ? QString::fromStdString(check->dump) : QString();
      row.dumpNote = check ? QString::fromStdString(check->note) : QString();
      games_.setRow(i, row);
    }
    emit currentChanged();
    verify_next();
  }
  // Start-up's --play waits for this signal and reads the rows set above.
  emit checkingChanged();
  if (latest) start_art();
  if (refresh_pending_) {
    refresh_pending_ = false;
    refresh();
  }
}

}  // namespace launcher
