// The launcher's self-update, the QML singleton "Updater": asks the release feed for a
// newer release, offers it, and on the user's word downloads the package with a running
// SHA-256, unpacks it, runs its launcher once, waits until no build and no game runs,
// exchanges the package files and restarts. Everything runs on the GUI thread; the
// rules and the file work are the plain functions of version.h, release.h, install.h.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "installer/sha256.h"
#include "launcher/update/release.h"

class QFile;
class QJSEngine;
class QNetworkReply;
class QProcess;
class QQmlEngine;

namespace launcher {

class Updater : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString page READ page NOTIFY changed)
  Q_PROPERTY(bool canInstall READ canInstall NOTIFY changed)
  Q_PROPERTY(bool rebuilds READ rebuilds NOTIFY changed)
  Q_PROPERTY(int sizeMB READ sizeMB NOTIFY changed)
  Q_PROPERTY(int state READ state NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)

 public:
  enum State { Idle = 0, Downloading = 1, Unpacking = 2, Waiting = 3, Installing = 4 };
  Q_ENUM(State)

  // The one updater, from its construction to its destruction.
  static Updater* instance;

  // Reads the home through Launcher::instance, which must exist. After an update it
  // reports what was updated once the event loop runs, and cleans up 5 s later.
  explicit Updater(QObject* parent = nullptr);
  // Stops the work in progress: aborts the download, kills a child process.
  ~Updater() override;

  // The QML singleton factory: hands the engine this object without giving it away.
  static Updater* create(QQmlEngine* engine, QJSEngine* scriptEngine);

  // The offer's display name, "" when nothing is offered.
  QString name() const;
  QString page() const;
  bool canInstall() const;
  bool rebuilds() const;
  int sizeMB() const;
  int state() const { return state_; }
  double progress() const { return progress_; }

  // Asks the release feed for the latest release (the news object calls it before each
  // refresh); does nothing during an update or outside a package home.
  void check();
  Q_INVOKABLE void install();
  // Stops an update before the exchange and removes what it downloaded.
  Q_INVOKABLE void cancel();
  // After the event loop: starts the new launcher when an update asked for a restart.
  void startNewLauncher();

 signals:
  void changed();

 private:
  void onReleaseReply(QNetworkReply* reply);
  bool writeChunk(const QByteArray& bytes);
  void onDownloadFinished(QNetworkReply* reply);
  void unpack();
  void testNewLauncher();
  void apply();
  void fail(const QString& text);
  void stop();
  void setState(State state);
  QString installedVersion() const;

  QNetworkAccessManager network_;
  QString app_path_;
  bool is_package_launcher_ = false;
  ReleaseInfo release_;
  int state_ = Idle;
  double progress_ = 0;
  QNetworkReply* reply_ = nullptr;
  QFile* file_ = nullptr;
  // The builder's own SHA-256: many times faster than Qt's, and it runs on the GUI thread.
  installer::Sha256 hash_;
  qint64 received_ = 0;
  QProcess* process_ = nullptr;
  bool stopping_ = false;
  bool restart_pending_ = false;
};

}  // namespace launcher
