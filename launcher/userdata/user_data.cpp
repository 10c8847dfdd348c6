/*
 * Backs the QML UserData singleton. refresh() rebuilds every cached list (cards, backups,
 * screenshots, the game-data flag, the log tail) from the launcher's user folder and current game,
 * then emits changed once. Most actions call a file helper that has an error out-parameter and
 * pass its outcome to report(), which posts a message through the launcher and refreshes again.
 * The actions that change cards, restore a backup or reset game data return at once while a game
 * runs; export, back-up and backup deletion do not check the lock.
 */
#include "launcher/userdata/user_data.h"

#include <QLocale>
#include <QVariantMap>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/settings/game_settings.h"
#include "launcher/userdata/cards.h"
#include "launcher/userdata/game_logs.h"
#include "launcher/userdata/screenshots.h"
#include "os/utf8.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

// The saves tab shows the end of the log: enough for the last run's last messages.
constexpr std::uint64_t kLogTailBytes = 65536;

// Both directions treat the std::string side as UTF-8, the os layer's convention for text and
// paths.
QString qstring(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string utf8(const QString& text) { return text.toStdString(); }

fs::path local_path(const QUrl& url) { return os::utf8_path(utf8(url.toLocalFile())); }

// Two decimals in IEC units in the current locale, so 1536 bytes reads as 1.50 KiB.
QString data_size(std::uint64_t bytes) {
  return QLocale().formattedDataSize(static_cast<qint64>(bytes), 2, QLocale::DataSizeIecFormat);
}

}  // namespace

UserData::UserData(QObject* parent) : QObject(parent) {
  // Changing game changes which cards, game data and log apply, and starting or stopping one
  // changes locked, so both re-read everything.
  connect(Launcher::instance, &Launcher::currentChanged, this, &UserData::refresh);
  connect(Launcher::instance, &Launcher::runningChanged, this, &UserData::refresh);
  refresh();
}

fs::path UserData::user() const { return Launcher::instance->home().user; }

std::string UserData::game() const { return utf8(Launcher::instance->currentId()); }

bool UserData::locked() const { return !Launcher::instance->runningId().isEmpty(); }

void UserData::refresh() {
  // The user folder and game id are read once, so every list in one pass belongs to the same pair.
  const fs::path user = this->user();
  const std::string game = this->game();

  cards_.clear();
  for (const std::string& name : card_names(user, game)) cards_.append(qstring(name));

  backups_.clear();
  // The member cache sizes_ is handed over so that backup sizes can carry over between refreshes.
  for (const Backup& backup : list_backups(user, &sizes_)) {
    backups_.append(QVariantMap{{"name", qstring(backup.name)}, {"size", data_size(backup.size)}});
  }

  screenshots_.clear();
  for (const fs::path& shot : list_screenshots(user)) {
    // Each path becomes a file URL string that QML can use as an image source; the newest-first
    // order is kept.
    screenshots_.append(QUrl::fromLocalFile(qstring(os::utf8(shot))).toString());
  }

  has_game_data_ = !game_data_files(user, game).empty();
  log_ = qstring(read_file_tail(game_log_path(user, game), kLogTailBytes));
  // One changed signal notifies all six properties, so QML re-reads each of them after every
  // refresh.
  emit changed();
}

// An empty success text means nothing is shown on success; the refresh runs in every case, so the
// lists match the files even after a failure.
void UserData::report(bool ok, const std::string& error, const QString& success) {
  if (!ok) {
    emit Launcher::instance->message(qstring(error), true);
  } else if (!success.isEmpty()) {
    emit Launcher::instance->message(success, false);
  }
  refresh();
}

void UserData::newCard() {
  if (locked()) return;
  // Only a name is chosen from the cards folder and made the selected card; as the message says,
  // the card itself comes later from the game.
  const QString name =
      qstring(CardFolder(os::utf8(cards_folder(user(), game()))).next_card_name());
  GameSettings::instance->setCard(name);
  emit Launcher::instance->message(name + " will be saved when the game gives you a new card.",
                                   false);
  refresh();
}

bool UserData::renameCard(const QString& from, const QString& to) {
  if (locked()) return false;
  const QString trimmed = to.trimmed();
  std::string error;
  const bool ok = rename_card(user(), game(), utf8(from), utf8(trimmed), &error);
  report(ok, error, {});
  // The selected card follows a successful rename, so the setting does not name a card that is
  // gone.
  if (ok && GameSettings::instance->card() == from) GameSettings::instance->setCard(trimmed);
  return ok;
}

void UserData::duplicateCard(const QString& name) {
  if (locked()) return;
  std::string error;
  const std::string copy = duplicate_card(user(), game(), utf8(name), &error);
  // duplicate_card returns the copy's name, or an empty string when it failed.
  report(!copy.empty(), error, "Copied to " + qstring(copy) + ".");
}

void UserData::deleteCard(const QString& name) {
  if (locked()) return;
  std::string error;
  const bool ok = delete_card(user(), game(), utf8(name), &error);
  report(ok, error, name + " deleted.");
}

void UserData::importCard(const QUrl& file) {
  if (locked()) return;
  std::string error;
  const std::string name = import_card(user(), game(), local_path(file), &error);
  report(!name.empty(), error, "Added the card " + qstring(name) + ".");
}

void UserData::exportCard(const QString& name, const QUrl& file) {
  std::string error;
  const bool ok = export_card(user(), game(), utf8(name), local_path(file), &error);
  report(ok, error, name + " saved.");
}

void UserData::backUp() {
  std::string error;
  const std::string name = back_up(user(), "", &error);
  report(!name.empty(), error, "Backed up as " + qstring(name) + ".");
}

void UserData::restoreBackup(const QString& name) {
  if (locked()) return;
  std::string error;
  const bool ok = restore_backup(user(), utf8(name), &error);
  report(ok, error, "Restored " + name + " (Previous files backed up automatically).");
  if (!ok) return;
  // The restore replaced settings.toml, controls.toml and launcher.toml: everything
  // that holds them in memory reads them again, or its next save would undo the restore.
  GameSettings::instance->reload();
  Controls::instance->reload();
  Launcher::instance->reload_prefs();
  Launcher::instance->refresh();
}

void UserData::deleteBackup(const QString& name) {
  std::string error;
  const bool ok = delete_backup(user(), utf8(name), &error);
  report(ok, error, "Backup deleted.");
}

void UserData::resetGameData() {
  if (locked()) return;
  std::string error;
  const bool ok = reset_game_data(user(), game(), &error);
  report(ok, error, "Reset Game data (Backup created beforehand).");
}

}  // namespace launcher
