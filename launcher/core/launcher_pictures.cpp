// Game pictures taken from the disc, folders, links and removing a built program.
#include <QDesktopServices>
#include <QDir>
#include <QFile>

#include "launcher/art/game_art.h"
#include "launcher/core/file_manager.h"
#include "launcher/core/launcher.h"
#include "os/utf8.h"

namespace launcher {

// Each game's pictures live in their own folder, user/art/<id>, which addImage removes to force
// new pictures.
QString Launcher::art_folder(const QString& id) const {
  return QString::fromStdString(os::utf8(home_.user / "art" / id.toStdString()));
}

// A job is queued for each row that has an image, that has not failed before, and whose cached art
// is not valid.
void Launcher::start_art() {
  // The running worker's own end starts another pass.
  if (picture_worker_running_) return;
  std::vector<PictureJob> jobs;
  for (const GameRow& row : games_.rows()) {
    if (row.image.isEmpty() || failed_pictures_.count(row.image.toStdString())) continue;
    const QString folder = art_folder(row.gameId);
    if (!cached_art(folder, row.image).valid) jobs.push_back({row.gameId, row.image, folder});
  }
  if (jobs.empty()) return;
  if (picture_thread_.joinable()) picture_thread_.join();
  // The flag is set on the GUI thread before the worker starts, so a refresh in between cannot
  // start a second worker. finish_pictures clears it.
  picture_worker_running_ = true;
  picture_thread_ = std::thread(&Launcher::picture_thread, this, std::move(jobs));
}

// Failures are recorded by image path, not by game, so a different image for the same game is
// tried again.
void Launcher::picture_thread(Launcher* launcher, std::vector<PictureJob> jobs) {
  std::vector<std::string> failed;
  for (const PictureJob& job : jobs) {
    // Only closing the launcher stops the pictures; a cancelled build does not.
    if (launcher->closing_.load()) break;
    QString error;
    if (!extract_art(job.image, job.id, job.folder, &error)) {
      qWarning("pictures for %s: %s", qPrintable(job.id), qPrintable(error));
      failed.push_back(job.image.toStdString());
    }
  }
  QMetaObject::invokeMethod(
      launcher, [launcher, failed] { launcher->finish_pictures(failed); }, Qt::QueuedConnection);
}

// A failed image is skipped by start_art until addImage clears failed_pictures_.
void Launcher::finish_pictures(const std::vector<std::string>& failed) {
  picture_worker_running_ = false;
  failed_pictures_.insert(failed.begin(), failed.end());
  // The rescan puts the new pictures into the rows.
  refresh();
}

// "image" shows the current image in the file manager. Any other value opens a folder. An unknown
// value, or "cards" with no rows, opens the user folder.
void Launcher::openFolder(const QString& which) {
  const QList<GameRow>& rows = games_.rows();
  if (which == QLatin1String("image")) {
    if (!rows.isEmpty() && !rows[current_index_].image.isEmpty())
      show_in_file_manager(rows[current_index_].image, this);
    return;
  }
  std::filesystem::path folder = home_.user;
  if (which == QLatin1String("home")) folder = home_.home;
  else if (which == QLatin1String("iso")) folder = home_.home / "ISO";
  else if (which == QLatin1String("screenshots")) folder = home_.user / "screenshots";
  else if (which == QLatin1String("logs")) folder = home_.user / "logs";
  else if (which == QLatin1String("backups")) folder = home_.user / "backups";
  else if (which == QLatin1String("cards") && !rows.isEmpty()) folder = home_.user / "cards" / currentId().toStdString();
  const QString path = QString::fromStdString(os::utf8(folder));
  // A folder that cannot be made is opened all the same: the desktop says it is missing.
  QDir().mkpath(path);
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Only a valid https link is opened; any other link is ignored without a message.
void Launcher::openLink(const QString& url) {
  const QUrl link(url, QUrl::TolerantMode);
  if (link.isValid() && link.scheme() == QLatin1String("https")) QDesktopServices::openUrl(link);
}

// This works only for packages, and never while the game is running or being built. The following
// refresh rescans the images and so updates the row's state.
void Launcher::removeBuild(int index) {
  if (!home_.is_package || index < 0 || index >= games_.rowCount()) return;
  const GameRow row = games_.rows()[index];
  if (row.gameId == running_id_ || row.gameId == building_id_) return;
  if (!QFile::remove(row.exe)) {
    emit message("Could not remove " + QDir::toNativeSeparators(row.exe), true);
    return;
  }
  emit message(row.title + " removed. Build it again from its disc image to play.", false);
  refresh();
}

}  // namespace launcher
