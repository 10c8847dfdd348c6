// Building a game: with the builder library in a package (here), with CMake in a
// source tree (launcher_source_tree.cpp); both end in finish_build.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "installer/build.h"
#include "installer/compiler.h"
#include "launcher/core/launcher.h"
#include "launcher/core/source_tree_build.h"
#include "os/process_tree.h"
#include "os/utf8.h"

namespace launcher {
namespace {

// The error text that finish_build treats as a stop rather than a failure: no install log is
// written and the message says the build was stopped. The source tree path passes the same word as
// a literal.
constexpr const char* kCancelled = "cancelled";

}  // namespace

// Only one build runs at a time: a non-empty building_id_ turns every further call into a no-op
// until finish_build clears it.
void Launcher::build(int index) {
  if (index < 0 || index >= games_.rowCount() || !building_id_.isEmpty()) return;
  const GameRow row = games_.rows()[index];
  // Another game may run meanwhile, but not this one: its program is being replaced.
  if (row.image.isEmpty() || row.gameId == running_id_) return;
  const HomeGame* game = find_game(home_, row.gameId.toStdString());
  if (!game) return;
  // A std::thread that is still joinable must not be assigned to, or the program terminates, so
  // the last worker, which has already posted its end, is joined first.
  if (build_thread_.joinable()) build_thread_.join();

  // stopping_ is reset here so that a stop of the previous build cannot cancel this one.
  stopping_ = false;
  building_id_ = row.gameId;
  progress_ = -1;
  progress_text_ = "Getting ready";
  build_log_.clear();
  emit buildingChanged();
  emit progressChanged();

  // A source tree build is driven from the GUI thread through a chain of queued calls and QProcess
  // signals, and reaches the same finish_build.
  if (!home_.is_package) {
    build_source_tree(*game, row.image);
    return;
  }
  // std::thread copies the package, game info and image path into the worker, so the worker never
  // reads home_ or the row while the GUI thread changes them.
  build_thread_ = std::thread(&Launcher::package_build_thread, this, home_.package, game->info, row.image.toStdString());
}

// The worker reaches the launcher only through queued calls, with one exception: install_game
// reads stopping_ through options.cancel.
void Launcher::package_build_thread(Launcher* launcher, installer::Package package, installer::GameInfo game,
                                    std::string image) {
  // Called from this thread and from the compile jobs' threads: each only posts.
  installer::Reporter reporter;
  reporter.message = [launcher](const std::string& line) {
    QMetaObject::invokeMethod(
        launcher, [launcher, text = QString::fromStdString(line)] { launcher->add_status_line(text); },
        Qt::QueuedConnection);
  };
  reporter.progress = [launcher](double fraction) {
    QMetaObject::invokeMethod(launcher, [launcher, fraction] { launcher->set_progress(fraction); }, Qt::QueuedConnection);
  };

  std::string compiler, error;
  bool ok = installer::find_compiler(package, "", reporter, &compiler, &error);
  if (ok) {
    installer::BuildOptions options;
    options.jobs = 0;
    options.keep_build = false;
    // cancelBuild sets this flag on the GUI thread, and install_game checks it.
    options.cancel = &launcher->stopping_;
    ok = installer::install_game(package, game, image, compiler, options, reporter, &error);
  }
  // The call is queued behind every status line posted before it, so finish_build sees the whole
  // log.
  QMetaObject::invokeMethod(
      launcher, [launcher, ok, text = QString::fromStdString(error)] { launcher->finish_build(ok, text); },
      Qt::QueuedConnection);
}

void Launcher::add_status_line(const QString& line) {
  // After a stop the stopping text stays while the remaining lines still reach the log.
  if (!stopping_) progress_text_ = line;
  build_log_.append(line);
  emit progressChanged();
}

void Launcher::set_progress(double fraction) {
  progress_ = fraction;
  emit progressChanged();
}

// This is the source tree path's line sink. Each line is flushed to launcher-build.log at once.
// Only the first line containing "error:" is kept, for cmake_finished's failure message.
void Launcher::add_build_line(const QString& line) {
  if (build_log_file_) {
    build_log_file_->write(line.toUtf8() + '\n');
    build_log_file_->flush();
  }
  if (first_error_line_.isEmpty() && line.contains(QLatin1String("error:"))) first_error_line_ = line.trimmed();
  const double fraction = ninja_progress(line.toStdString());
  if (fraction >= 0) progress_ = fraction;
  add_status_line(line);
}

// Clearing pending_cmake_ stops the command chain. Deleting the log file closes it. The title
// falls back to the game id when no row matches.
void Launcher::finish_build(bool ok, const QString& error) {
  pending_cmake_.clear();
  delete build_log_file_;
  build_log_file_ = nullptr;

  QString title = building_id_;
  for (const GameRow& row : games_.rows())
    if (row.gameId == building_id_) {
      title = row.title;
      break;
    }

  QString note;
  // An install log is written only for a package build that failed without being cancelled, as
  // user/logs/install-<id>.log. Its path is added to the message only when the file opened.
  if (!ok && error != kCancelled && home_.is_package && !building_id_.isEmpty()) {
    const QString logs = QString::fromStdString(os::utf8(home_.user / "logs"));
    QDir().mkpath(logs);
    QFile log(logs + "/install-" + building_id_ + ".log");
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
      log.write((build_log_.lines().join('\n') + "\n\n" + error + '\n').toUtf8());
      note = "\n\nThe install's output is in " + QDir::toNativeSeparators(log.fileName()) + ".";
    }
  }

  // The building state is cleared before the message is emitted, so the user sees the build as
  // ended when the result appears.
  building_id_.clear();
  progress_text_.clear();
  progress_ = -1;
  emit buildingChanged();
  emit progressChanged();

  if (ok)
    emit message(title + " is ready to play.", false);
  else if (error == kCancelled)
    emit message("Stopped building " + title + ".", false);
  else
    emit message("Could not build " + title + ": " + error + note, true);
  refresh();
}

// A package build stops only when install_game next checks stopping_. A source tree build's CMake
// process tree is killed, and cmake_finished then reports the build as cancelled.
void Launcher::cancelBuild() {
  if (building_id_.isEmpty()) return;
  stopping_ = true;
  if (cmake_) kill_process_tree(cmake_);
  progress_text_ = home_.is_package ? "Stopping. A download or compile that has started finishes first." : "Stopping";
  emit progressChanged();
}

// This does nothing for a process that has not started or has already ended.
void Launcher::kill_process_tree(QProcess* process) {
  if (process->state() == QProcess::NotRunning || process->processId() <= 0) return;
  os::kill_process_tree(int(process->processId()));
}

}  // namespace launcher
