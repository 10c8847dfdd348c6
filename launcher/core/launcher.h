// The launcher's controller: the home, the launcher's own settings, the game list, and
// the one build, running game and disc image check at a time. The window sees it as the
// QML singleton "Launcher"; the other launcher objects reach it through
// Launcher::instance. Everything here runs on the GUI thread; workers get copies and
// hand one result back as a queued call.
//
// The work is split by concern: launcher.cpp (construction, properties, settings),
// launcher_running.cpp (the lock probe), launcher_scan.cpp, launcher_add_image.cpp,
// launcher_build.cpp, launcher_source_tree.cpp, launcher_play.cpp, launcher_pictures.cpp,
// launcher_verify.cpp.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/dump_check.h"
#include "launcher/core/build_log_model.h"
#include "launcher/core/game_list.h"
#include "launcher/core/home.h"
#include "launcher/core/prefs.h"
#include "launcher/core/scan.h"

class QFile;
class QJSEngine;
class QProcess;
class QQmlEngine;

namespace launcher {

class GameProcess;

class Launcher : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(launcher::GameList* games READ games CONSTANT)
  Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
  Q_PROPERTY(QString currentId READ currentId NOTIFY currentChanged)
  Q_PROPERTY(bool isPackage READ isPackage CONSTANT)
  Q_PROPERTY(QString homePath READ homePath CONSTANT)
  Q_PROPERTY(QString userPath READ userPath CONSTANT)
  Q_PROPERTY(QString homeError READ homeError CONSTANT)
  Q_PROPERTY(QString homeErrorTitle READ homeErrorTitle CONSTANT)
  Q_PROPERTY(QStringList skippedImages READ skippedImages NOTIFY checkingChanged)
  Q_PROPERTY(QString launcherVersion READ launcherVersion CONSTANT)
  Q_PROPERTY(QString varnokVersion READ varnokVersion CONSTANT)
  Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
  Q_PROPERTY(QString buildingId READ buildingId NOTIFY buildingChanged)
  Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
  Q_PROPERTY(bool stopping READ stopping NOTIFY progressChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(QStringList buildLog READ buildLog NOTIFY progressChanged)
  // The same lines as a model that grows a row at a time: what a window showing the log
  // should use, since reading buildLog on every change costs as much as the whole log.
  Q_PROPERTY(launcher::BuildLogModel* buildLogModel READ buildLogModel CONSTANT)
  Q_PROPERTY(QString runningId READ runningId NOTIFY runningChanged)
  Q_PROPERTY(QString verifyingId READ verifyingId NOTIFY verifyChanged)
  Q_PROPERTY(double verifyProgress READ verifyProgress NOTIFY verifyChanged)
  Q_PROPERTY(int onLaunch READ onLaunch WRITE setOnLaunch NOTIFY prefsChanged)

 public:
  enum State { NoImage = 0, NotBuilt = 1, OutOfDate = 2, Ready = 3, Checking = 4 };
  Q_ENUM(State)
  enum DumpState { NotChecked = -1, DumpGood = 0, DumpKnownBad = 1, DumpUnknown = 2 };
  Q_ENUM(DumpState)
  enum LaunchAction { KeepOpen = 0, Minimize = 1, Close = 2 };
  Q_ENUM(LaunchAction)

  // The one controller, from its construction until its threads are joined.
  static Launcher* instance;

  // An empty prefs path keeps the settings in memory only. Starts the first image scan
  // and, when the home has games, the lock probe.
  Launcher(Home home, QString homeError, QString prefsPath, QObject* parent = nullptr);
  // Cancels the work in progress and joins the workers; leaves a running game alone.
  ~Launcher() override;

  // The QML singleton factory: hands the engine this object without giving it away.
  static Launcher* create(QQmlEngine* engine, QJSEngine* scriptEngine);

  GameList* games() { return &games_; }
  int currentIndex() const { return current_index_; }
  QString currentId() const;
  bool isPackage() const { return home_.is_package; }
  QString homePath() const;
  QString userPath() const;
  QString homeError() const { return home_error_; }
  QString homeErrorTitle() const { return home_error_title_; }
  QStringList skippedImages() const { return skipped_images_; }
  QString launcherVersion() const;
  QString varnokVersion() const;
  bool checking() const { return checking_; }
  QString buildingId() const { return building_id_; }
  QString progressText() const { return progress_text_; }
  bool stopping() const { return stopping_ && !building_id_.isEmpty(); }
  double progress() const { return progress_; }
  QStringList buildLog() const { return build_log_.lines(); }
  BuildLogModel* buildLogModel() { return &build_log_; }
  QString runningId() const { return running_id_; }
  QString verifyingId() const { return verifying_id_; }
  double verifyProgress() const { return verify_progress_; }
  int onLaunch() const { return prefs_.on_launch; }

  void setCurrentIndex(int index);
  void setOnLaunch(int value);
  // Set once by main, right after construction.
  void setHomeErrorTitle(const QString& title) { home_error_title_ = title; }

  const Home& home() const { return home_; }
  // The launcher's settings; whoever changes them saves them with save_prefs.
  LauncherPrefs& prefs() { return prefs_; }
  // Rewrites launcher.toml (nothing without a path); a failure becomes an error message.
  void save_prefs();
  // Reads launcher.toml again into the defaults, for when the file was replaced under
  // the launcher (a restored backup); otherwise the next save would undo the change.
  void reload_prefs();

  // The known good dumps that disc images are checked against (the built-in table by
  // default); taken by the next check that starts.
  void set_known_dumps(KnownDumps dumps) { known_dumps_ = std::move(dumps); }

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void play(int index, bool testMenu = false, bool gameLog = false);
  Q_INVOKABLE void addImage(const QUrl& file);
  Q_INVOKABLE void dismissImageError(int index);
  Q_INVOKABLE void build(int index);
  Q_INVOKABLE void cancelBuild();
  Q_INVOKABLE void removeBuild(int index);
  Q_INVOKABLE void checkImage(int index);
  Q_INVOKABLE void openFolder(const QString& which);
  Q_INVOKABLE void openLink(const QString& url);

  // The lock probe: notices games started outside the launcher, and their end.
  void poll_running();

  // Ends a build of either kind: reports it, keeps a failed package build's output in
  // logs/install-<id>.log and rescans. The error "cancelled" is the user's stop.
  void finish_build(bool ok, const QString& error);
  // One line of a CMake build's output: into launcher-build.log, the first "error:"
  // line, ninja's progress, the progress text and the build log.
  void add_build_line(const QString& line);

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

 protected:
  // Applies a scan's result; only the latest scan's changes the rows.
  void apply_scan(int generation, std::vector<ScanResult> results, QStringList skipped);

 private:
  static void scan_thread(Launcher* launcher, int generation, Home home);
  // Added images.
  void set_image_error(int row, const QString& text);
  // Pictures, started after every applied scan.
  void start_art();
  struct PictureJob {
    QString id;
    QString image;
    QString folder;  // <user folder>/art/<id>
  };
  static void picture_thread(Launcher* launcher, std::vector<PictureJob> jobs);
  void finish_pictures(const std::vector<std::string>& failed);
  QString art_folder(const QString& id) const;
  // Disc image checks, started after every applied scan and every finished check.
  void verify_next();
  static void check_thread(Launcher* launcher, QString id, std::string image, KnownDumps dumps);
  void on_image_checked(const QString& id, const std::string& image, bool ok, const DumpReport& report,
                        const std::string& error, std::uint64_t size, std::uint64_t modified);
  // The cached verdict of the game while it is still valid for this image, else null.
  const ImageCheck* find_image_check(const QString& id, const QString& image) const;
  // The CMake process of a source-tree build, stopped with everything it started.
  void stop_cmake();
  // A started game: its detached wait thread, and its end back on the GUI thread.
  static void wait_thread(QPointer<Launcher> launcher, std::shared_ptr<GameProcess> game, QString id);
  void on_game_ended(const QString& id, int exitCode, bool abnormal);
  // Package builds: the builder library on the build thread.
  static void package_build_thread(Launcher* launcher, installer::Package package, installer::GameInfo game,
                                   std::string image);
  // A builder status line: the progress text unless a stop was asked, and the build log.
  void add_status_line(const QString& line);
  void set_progress(double fraction);
  // Source-tree builds: main.dol on the build thread, then CMake, one command at a time.
  void build_source_tree(const HomeGame& game, const QString& image);
  static void main_dol_thread(Launcher* launcher, Home home, HomeGame game, std::string image);
  void run_next_cmake();
  void read_cmake_output();
  void cmake_finished(int exitCode, int exitStatus);
  void cmake_not_started(const QString& program);
  // Stops a running process with every process it started; returns once they are
  // killed, before the process is reaped.
  static void kill_process_tree(QProcess* process);

  Home home_;
  QString home_error_;
  QString prefs_path_;
  QString home_error_title_;
  QStringList skipped_images_;
  std::int64_t game_start_time_ = 0;  // 100-ns ticks since 1601, the clock of file times
  LauncherPrefs prefs_;
  GameList games_;
  int current_index_ = 0;
  bool checking_ = false;
  int refresh_generation_ = 0;
  std::thread refresh_thread_;
  std::thread build_thread_;
  std::thread picture_thread_;
  std::thread check_thread_;
  std::atomic<bool> stopping_{false};  // cancels a build
  std::atomic<bool> closing_{false};   // cancels a check and the picture worker
  bool picture_worker_running_ = false;
  bool refresh_pending_ = false;
  QString building_id_;
  QString progress_text_;
  QString running_id_;
  QString verifying_id_;
  bool found_by_lock_ = false;   // the running game was seen by the probe, not started here
  bool lock_grace_ = false;      // the probe found no lock once for that game
  double verify_progress_ = 0;
  std::set<std::string> failed_checks_;
  std::set<std::string> failed_pictures_;
  double progress_ = -1;
  BuildLogModel build_log_;
  std::vector<std::vector<std::string>> pending_cmake_;
  QProcess* cmake_ = nullptr;
  QFile* build_log_file_ = nullptr;
  std::string cmake_carry_;  // bytes after the last complete line
  QString first_error_line_;
  KnownDumps known_dumps_ = known_dumps();
};

}  // namespace launcher
