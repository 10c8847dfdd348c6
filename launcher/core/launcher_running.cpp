// The lock probe: a running game holds the lock on .lock-<id> in the user folder, so
// probing the locks shows games started outside the launcher too.
#include "launcher/core/game_lock.h"
#include "launcher/core/launcher.h"

namespace launcher {

void Launcher::poll_running() {
  // A game started here is followed by its wait thread.
  if (!running_id_.isEmpty() && !found_by_lock_) return;

  QString found;
  for (const HomeGame& game : home_.games)
    if (is_user_dir_locked(home_.user, game.info.id)) {
      found = QString::fromStdString(game.info.id);
      break;
    }

  if (!running_id_.isEmpty() && found.isEmpty() && !lock_grace_) {
    // A game may let go of its lock and take it again between two probes: it has
    // ended only when the next probe finds no lock either.
    lock_grace_ = true;
    return;
  }
  lock_grace_ = false;
  if (found == running_id_) return;
  if (!running_id_.isEmpty()) {
    const QString old = running_id_;
    running_id_.clear();
    found_by_lock_ = false;
    emit runningChanged();
    emit gameEnded(old);
  }
  if (!found.isEmpty()) {
    emit gameStarting(found);
    running_id_ = found;
    found_by_lock_ = true;
    emit runningChanged();
  }
}

}  // namespace launcher
