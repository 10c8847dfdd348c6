// Adding a disc image that the user dropped or chose: identified on the GUI thread,
// remembered for its game, and shown on that game's row when it is refused.
#include <QDir>

#include "launcher/core/added_image.h"
#include "launcher/core/launcher.h"

namespace launcher {

void Launcher::addImage(const QUrl& file) {
  const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
  std::string id, error;
  const bool ok = identify_added_image(home_, path.toStdString(), &id, &error);

  int row = current_index_;
  if (!id.empty()) {
    row = -1;
    const QList<GameRow>& rows = games_.rows();
    for (int i = 0; i < rows.size() && row < 0; ++i)
      if (rows[i].gameId.toStdString() == id) row = i;
  }
  setCurrentIndex(row);

  if (!ok) {
    set_image_error(row, QString::fromStdString(error));
    emit message(QString::fromStdString(error), true);
    return;
  }
  set_image_error(row, QString());
  if (row >= 0) {
    // The pictures belong to the old image; every image whose pictures could not be
    // made gets another try.
    QDir(art_folder(QString::fromStdString(id))).removeRecursively();
    failed_pictures_.clear();
    emit message(games_.rows()[row].title + ": disc image added.", false);
  }
  refresh();
}

void Launcher::dismissImageError(int index) { set_image_error(index, QString()); }

void Launcher::set_image_error(int row, const QString& text) {
  if (row < 0 || row >= games_.rowCount() || games_.rows()[row].imageError == text) return;
  GameRow value = games_.rows()[row];
  value.imageError = text;
  games_.setRow(row, value);
  emit currentChanged();
}

}  // namespace launcher
