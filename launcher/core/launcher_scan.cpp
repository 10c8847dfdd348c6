// The image scan: a worker pairs the games with disc images and works out each game's
// state; the GUI thread applies the result of the latest scan only.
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
  refresh_thread_ = std::thread(&Launcher::scan_thread, this, refresh_generation_, home_);
}

void Launcher::scan_thread(Launcher* launcher, int generation, Home home) {
  // The pairing of games with images is not done yet: every scan finds nothing.
  (void)home;
  QStringList skipped;
  QMetaObject::invokeMethod(
      launcher, [launcher, generation, skipped] { launcher->apply_scan(generation, skipped); },
      Qt::QueuedConnection);
}

void Launcher::apply_scan(int generation, QStringList skipped) {
  checking_ = false;
  const bool latest = generation == refresh_generation_;
  if (latest) {
    skipped_images_ = std::move(skipped);
    emit currentChanged();
    verify_next();
  }
  emit checkingChanged();
  if (latest) start_art();
  if (refresh_pending_) {
    refresh_pending_ = false;
    refresh();
  }
}

}  // namespace launcher
