// A stand-in for the controller as the screens see it, for the states a test machine
// cannot put the real one in (a build at 25 %, a game running, a check at 13 %). It has
// the real one's properties, enums, signals and methods under the same names; every
// property can be written, and each method call is only recorded in `calls`.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "launcher/core/build_log_model.h"
#include "launcher/core/game_list.h"
#include "launcher/core/versions.h"

namespace screens_rig {

class LauncherStandIn : public QObject {
  Q_OBJECT
  Q_PROPERTY(launcher::GameList* games READ games CONSTANT)
  Q_PROPERTY(int currentIndex MEMBER current_index_ NOTIFY currentChanged)
  Q_PROPERTY(QString currentId MEMBER current_id_ NOTIFY currentChanged)
  // Constant on the real object; a test may change them before it builds its items.
  Q_PROPERTY(bool isPackage MEMBER is_package_ NOTIFY constantsChanged)
  Q_PROPERTY(QString homePath MEMBER home_path_ NOTIFY constantsChanged)
  Q_PROPERTY(QString userPath MEMBER user_path_ NOTIFY constantsChanged)
  Q_PROPERTY(QString homeError MEMBER home_error_ NOTIFY constantsChanged)
  Q_PROPERTY(QString homeErrorTitle MEMBER home_error_title_ NOTIFY constantsChanged)
  Q_PROPERTY(QString launcherVersion MEMBER launcher_version_ NOTIFY constantsChanged)
  Q_PROPERTY(QString varnokVersion MEMBER varnok_version_ NOTIFY constantsChanged)
  Q_PROPERTY(QStringList skippedImages MEMBER skipped_images_ NOTIFY checkingChanged)
  Q_PROPERTY(bool checking MEMBER checking_ NOTIFY checkingChanged)
  Q_PROPERTY(QString buildingId MEMBER building_id_ NOTIFY buildingChanged)
  Q_PROPERTY(QString progressText MEMBER progress_text_ NOTIFY progressChanged)
  Q_PROPERTY(bool stopping MEMBER stopping_ NOTIFY progressChanged)
  Q_PROPERTY(double progress MEMBER progress_ NOTIFY progressChanged)
  // Written lines reach buildLogModel too, as the real object's do.
  Q_PROPERTY(QStringList buildLog READ buildLog WRITE setBuildLog NOTIFY progressChanged)
  Q_PROPERTY(launcher::BuildLogModel* buildLogModel READ buildLogModel CONSTANT)
  Q_PROPERTY(QString runningId MEMBER running_id_ NOTIFY runningChanged)
  Q_PROPERTY(QString verifyingId MEMBER verifying_id_ NOTIFY verifyChanged)
  Q_PROPERTY(double verifyProgress MEMBER verify_progress_ NOTIFY verifyChanged)
  Q_PROPERTY(int onLaunch MEMBER on_launch_ NOTIFY prefsChanged)
  // The stand-in's own: the method calls so far, as "build(0)" or "play(1, false, false)".
  Q_PROPERTY(QStringList calls MEMBER calls_ NOTIFY callsChanged)

 public:
  enum State { NoImage = 0, NotBuilt = 1, OutOfDate = 2, Ready = 3, Checking = 4 };
  Q_ENUM(State)
  enum DumpState { NotChecked = -1, DumpGood = 0, DumpKnownBad = 1, DumpUnknown = 2 };
  Q_ENUM(DumpState)
  enum LaunchAction { KeepOpen = 0, Minimize = 1, Close = 2 };
  Q_ENUM(LaunchAction)

  explicit LauncherStandIn(QObject* parent = nullptr) : QObject(parent) {}

  launcher::GameList* games() { return &games_; }
  QStringList buildLog() const { return build_log_.lines(); }
  void setBuildLog(const QStringList& lines) {
    build_log_.clear();
    for (const QString& line : lines) build_log_.append(line);
    emit progressChanged();
  }
  launcher::BuildLogModel* buildLogModel() { return &build_log_; }

  Q_INVOKABLE void refresh() { record("refresh()"); }
  Q_INVOKABLE void play(int index, bool testMenu = false, bool gameLog = false);
  Q_INVOKABLE void addImage(const QUrl& file) { record("addImage(" + file.toString() + ")"); }
  Q_INVOKABLE void dismissImageError(int index) { record(QString("dismissImageError(%1)").arg(index)); }
  Q_INVOKABLE void build(int index) { record(QString("build(%1)").arg(index)); }
  Q_INVOKABLE void cancelBuild() { record("cancelBuild()"); }
  Q_INVOKABLE void removeBuild(int index) { record(QString("removeBuild(%1)").arg(index)); }
  Q_INVOKABLE void checkImage(int index) { record(QString("checkImage(%1)").arg(index)); }
  Q_INVOKABLE void openFolder(const QString& which) { record("openFolder(" + which + ")"); }
  Q_INVOKABLE void openLink(const QString& url) { record("openLink(" + url + ")"); }

  // The stand-in's own: fills the game list, each map keyed by the list's role names
  // (pictures as local paths or file URLs), or replaces one row as a scan result does.
  Q_INVOKABLE void setGames(const QVariantList& rows);
  Q_INVOKABLE void setGame(int row, const QVariantMap& values);

 signals:
  void currentChanged();
  void checkingChanged();
  void buildingChanged();
  void progressChanged();
  void runningChanged();
  void verifyChanged();
  void prefsChanged();
  void message(const QString& text, bool error);
  void gameStarting(const QString& id);
  void gameEnded(const QString& id);
  void minimizeRequested();
  void raiseRequested();
  void quitRequested();
  void constantsChanged();
  void callsChanged();

 private:
  void record(const QString& call);

  launcher::GameList games_;
  int current_index_ = 0;
  QString current_id_;
  bool is_package_ = true;
  QString home_path_;
  QString user_path_;
  QString home_error_;
  QString home_error_title_;
  QString launcher_version_ = launcher::kLauncherVersion;
  QString varnok_version_ = launcher::kBuilderVersion;
  QStringList skipped_images_;
  bool checking_ = false;
  QString building_id_;
  QString progress_text_;
  bool stopping_ = false;
  double progress_ = -1;
  launcher::BuildLogModel build_log_;
  QString running_id_;
  QString verifying_id_;
  double verify_progress_ = 0;
  int on_launch_ = 0;
  QStringList calls_;
};

}  // namespace screens_rig
