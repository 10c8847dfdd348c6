/*
 * Sets up the controller and keeps its simple properties and settings. The constructor reads the
 * preferences, fills the game list with every game marked as still being checked, restores the
 * chosen game, and starts the first scan. When there are games, it also starts the once-a-second
 * lock probe. Setters store a change in the preferences, save them and then emit the change
 * signal. The destructor cancels and joins the workers before clearing the instance pointer that
 * other objects read.
 */
#include "launcher/core/launcher.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QTimer>

#include <algorithm>

#include "launcher/core/versions.h"
#include "os/utf8.h"

namespace launcher {
namespace {

// Milliseconds between lock probes, so a game started or ended outside the launcher shows within
// about a second.
constexpr int kLockProbeIntervalMs = 1000;

// The scan and the check are plain code below the controller; they speak its enums.
static_assert(int(Launcher::NoImage) == kNoImage && int(Launcher::NotBuilt) == kNotBuilt &&
              int(Launcher::OutOfDate) == kOutOfDate && int(Launcher::Ready) == kReady);
static_assert(int(Launcher::NotChecked) == kNotChecked && int(Launcher::DumpGood) == kDumpGood &&
              int(Launcher::DumpKnownBad) == kDumpKnownBad && int(Launcher::DumpUnknown) == kDumpUnknown);

QString native_text(const std::filesystem::path& path) {
  return QDir::toNativeSeparators(QString::fromStdString(os::utf8(path)));
}

// Skips a thread that was never started or is already joined, so each worker can be joined here
// without a check.
void join(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

}  // namespace

Launcher* Launcher::instance = nullptr;

Launcher::Launcher(Home home, QString homeError, QString prefsPath, QObject* parent)
    : QObject(parent), home_(std::move(home)), home_error_(std::move(homeError)), prefs_path_(std::move(prefsPath)) {
  instance = this;
  std::string error;
  // A failed read only warns; the launcher still starts with whatever settings it has.
  if (!read_prefs(prefs_path_.toStdString(), &prefs_, &error)) qWarning("%s", error.c_str());

  QList<GameRow> rows;
  for (const HomeGame& game : home_.games) {
    GameRow row;
    row.gameId = QString::fromStdString(game.info.id);
    row.title = QString::fromStdString(game.info.title);
    row.shortTitle = QString::fromStdString(game.short_title);
    row.exe = QString::fromStdString(os::utf8(game.exe));
    row.gameState = Checking;
    row.dumpCheck = NotChecked;
    rows.append(row);
  }
  games_.setRows(rows);
  // The saved game is matched by id; when it is absent, the first row stays current.
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].gameId.toStdString() == prefs_.game) {
      current_index_ = i;
      break;
    }

  refresh();

  if (!home_.games.empty()) {
    auto* probe = new QTimer(this);
    connect(probe, &QTimer::timeout, this, &Launcher::poll_running);
    probe->start(kLockProbeIntervalMs);
    // The first probe as soon as the event loop runs, before the first tick.
    QMetaObject::invokeMethod(this, &Launcher::poll_running, Qt::QueuedConnection);
  }
}

Launcher::~Launcher() {
  // Both flags are raised before any join, so build, check and picture workers can see the cancel
  // and return.
  stopping_ = true;
  closing_ = true;
  if (cmake_) {
    // Disconnected first, so the killed process's signals never reach a controller being
    // destroyed.
    cmake_->disconnect(this);
    kill_process_tree(cmake_);
    cmake_->waitForFinished(5000);
  }
  delete build_log_file_;
  build_log_file_ = nullptr;
  join(refresh_thread_);
  join(build_thread_);
  join(picture_thread_);
  join(check_thread_);
  instance = nullptr;
}

Launcher* Launcher::create(QQmlEngine*, QJSEngine*) {
  // CppOwnership keeps the QML engine from deleting the controller it is handed.
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

QString Launcher::currentId() const {
  const QList<GameRow>& rows = games_.rows();
  return current_index_ >= 0 && current_index_ < rows.size() ? rows[current_index_].gameId : QString();
}

QString Launcher::homePath() const { return native_text(home_.home); }

QString Launcher::userPath() const { return native_text(home_.user); }

QString Launcher::launcherVersion() const { return kLauncherVersion; }

QString Launcher::varnokVersion() const {
  if (home_.is_package && !home_.package.version.empty()) return QString::fromStdString(home_.package.version);
  return kBuilderVersion;
}

void Launcher::setCurrentIndex(int index) {
  if (index < 0 || index == current_index_ || index >= games_.rowCount()) return;
  current_index_ = index;
  prefs_.game = games_.rows()[index].gameId.toStdString();
  save_prefs();
  emit currentChanged();
}

void Launcher::setOnLaunch(int value) {
  // Out-of-range values are pulled in: 7 becomes Close (2), and -1 becomes KeepOpen (0).
  value = std::clamp(value, int(KeepOpen), int(Close));
  if (value == prefs_.on_launch) return;
  prefs_.on_launch = value;
  save_prefs();
  emit prefsChanged();
}

void Launcher::save_prefs() {
  if (prefs_path_.isEmpty()) return;
  std::string error;
  if (!write_prefs(prefs_path_.toStdString(), prefs_, &error)) emit message(QString::fromStdString(error), true);
}

void Launcher::reload_prefs() {
  if (prefs_path_.isEmpty()) return;
  LauncherPrefs prefs;
  std::string error;
  if (!read_prefs(prefs_path_.toStdString(), &prefs, &error)) qWarning("%s", error.c_str());
  // A fresh LauncherPrefs means keys absent from the file fall back to defaults; it replaces the
  // settings even when the read failed.
  prefs_ = std::move(prefs);
  emit prefsChanged();
}

}  // namespace launcher
