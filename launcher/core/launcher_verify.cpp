// Checking each game's disc image against the known good dumps, one image at a time on
// a worker; verdicts are kept in launcher.toml with the image's size and time.
#include "launcher/core/launcher.h"

namespace launcher {

void Launcher::verify_next() {
  if (!verifying_id_.isEmpty()) return;
  const QList<GameRow>& rows = games_.rows();
  const GameRow* next = nullptr;
  for (const GameRow& row : rows)
    if (!row.image.isEmpty() && row.dumpCheck == NotChecked && !failed_checks_.count(row.image.toStdString())) {
      next = &row;
      break;
    }
  if (!next) return;
  if (check_thread_.joinable()) check_thread_.join();
  verifying_id_ = next->gameId;
  verify_progress_ = 0;
  emit verifyChanged();
  check_thread_ = std::thread(&Launcher::check_thread, this, next->gameId, next->image.toStdString(), known_dumps_);
}

void Launcher::check_thread(Launcher* launcher, QString id, std::string image, KnownDumps dumps) {
  std::uint64_t size = 0, modified = 0;
  file_stamp(image, &size, &modified);  // a verdict without a stamp is kept but never reused
  DumpReport report;
  std::string error;
  WholePercent percent;
  auto progress = [launcher, &percent](double fraction) {
    if (!percent.changed(fraction)) return;
    QMetaObject::invokeMethod(
        launcher,
        [launcher, fraction] {
          launcher->verify_progress_ = fraction;
          emit launcher->verifyChanged();
        },
        Qt::QueuedConnection);
  };
  const bool ok = verify_image(image, id.toStdString(), progress, &launcher->closing_, &report, &error, dumps);
  QMetaObject::invokeMethod(
      launcher,
      [=] { launcher->on_image_checked(id, image, ok, report, error, size, modified); },
      Qt::QueuedConnection);
}

void Launcher::on_image_checked(const QString& id, const std::string& image, bool ok, const DumpReport& report,
                                const std::string& error, std::uint64_t size, std::uint64_t modified) {
  verifying_id_.clear();
  emit verifyChanged();
  int index = -1;
  const QList<GameRow>& rows = games_.rows();
  for (int i = 0; i < rows.size() && index < 0; ++i)
    if (rows[i].gameId == id) index = i;

  if (ok) {
    // Kept even when the row has another image by now: the next scan finds it stale.
    prefs_.image_checks[id.toStdString()] =
        ImageCheck{image, size, modified, verdict_word(report.state), report.dump, report.note};
    save_prefs();
    if (index >= 0 && rows[index].image.toStdString() == image) {
      GameRow row = rows[index];
      row.dumpCheck = verdict_state(verdict_word(report.state));
      row.dumpName = QString::fromStdString(report.dump);
      row.dumpNote = QString::fromStdString(report.note);
      games_.setRow(index, row);
      emit currentChanged();
      if (report.state != DumpGood)
        emit message(row.title + ": Disc image is not a known good dump. " + row.dumpNote, true);
    }
  } else {
    // Nothing to show the user: the row stays unchecked, and the image is not tried
    // again until checkImage asks for it.
    failed_checks_.insert(image);
    qWarning("checking %s: %s", image.c_str(), error.c_str());
  }
  verify_next();
}

void Launcher::checkImage(int index) {
  if (index < 0 || index >= games_.rowCount() || !verifying_id_.isEmpty()) return;
  GameRow row = games_.rows()[index];
  if (row.image.isEmpty()) return;
  prefs_.image_checks.erase(row.gameId.toStdString());
  failed_checks_.erase(row.image.toStdString());
  row.dumpCheck = NotChecked;
  row.dumpName.clear();
  row.dumpNote.clear();
  games_.setRow(index, row);
  emit currentChanged();
  verify_next();
}

const ImageCheck* Launcher::find_image_check(const QString& id, const QString& image) const {
  if (image.isEmpty()) return nullptr;
  const auto it = prefs_.image_checks.find(id.toStdString());
  if (it == prefs_.image_checks.end()) return nullptr;
  const ImageCheck& check = it->second;
  std::uint64_t size = 0, modified = 0;
  if (check.image != image.toStdString() || !file_stamp(check.image, &size, &modified) || size != check.size ||
      modified != check.modified)
    return nullptr;
  return &check;
}

}  // namespace launcher
