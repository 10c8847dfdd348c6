// The QML singleton UserData: the chosen game's cards, all backups, the screenshots and
// the end of the game's log, and the actions of the saves tab. It owns no files: every
// action goes through the user data rules, and every result reaches the user through
// Launcher::message.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <string>

#include "launcher/userdata/backups.h"

namespace launcher {

class UserData : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QStringList cards READ cards NOTIFY changed)
  Q_PROPERTY(QVariantList backups READ backups NOTIFY changed)
  Q_PROPERTY(QStringList screenshots READ screenshots NOTIFY changed)
  Q_PROPERTY(bool hasGameData READ hasGameData NOTIFY changed)
  Q_PROPERTY(QString log READ log NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)

 public:
  // Refreshes on the launcher's currentChanged and runningChanged, and once now; the
  // launcher must exist. The start-up makes one, and the QML engine one of its own.
  explicit UserData(QObject* parent = nullptr);

  QStringList cards() const { return cards_; }
  QVariantList backups() const { return backups_; }
  QStringList screenshots() const { return screenshots_; }
  bool hasGameData() const { return has_game_data_; }
  QString log() const { return log_; }
  // True while a game runs: it may be using the cards and game data then.
  bool locked() const;

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void newCard();
  Q_INVOKABLE bool renameCard(const QString& from, const QString& to);
  Q_INVOKABLE void duplicateCard(const QString& name);
  Q_INVOKABLE void deleteCard(const QString& name);
  Q_INVOKABLE void importCard(const QUrl& file);
  Q_INVOKABLE void exportCard(const QString& name, const QUrl& file);
  Q_INVOKABLE void backUp();
  Q_INVOKABLE void restoreBackup(const QString& name);
  Q_INVOKABLE void deleteBackup(const QString& name);
  Q_INVOKABLE void resetGameData();

 signals:
  void changed();

 private:
  std::filesystem::path user() const;
  std::string game() const;
  // Shows the success text (when there is one) or the error, then refreshes.
  void report(bool ok, const std::string& error, const QString& success);

  QStringList cards_;
  QStringList screenshots_;
  QVariantList backups_;
  bool has_game_data_ = false;
  QString log_;
  BackupSizes sizes_;  // walked once per backup, not on every refresh
};

}  // namespace launcher
