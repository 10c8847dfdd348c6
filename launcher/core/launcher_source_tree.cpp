// Building a game of a source tree: the game's main.dol is written where the tree's
// build expects it, then CMake configures and builds the game's target, its output
// streaming into the build's log, progress and launcher-build.log.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "launcher/core/launcher.h"
#include "launcher/core/output_lines.h"
#include "launcher/core/source_tree_build.h"
#include "os/process_tree.h"
#include "os/utf8.h"

namespace launcher {

// This runs on the GUI thread. The plan's commands wait in pending_cmake_ until main.dol is ready.
// build_log_file_ owns the opened log until finish_build deletes it.
void Launcher::build_source_tree(const HomeGame& game, const QString& image) {
  const CMakeTools tools = find_cmake_tools(qEnvironmentVariable("PATH").toStdString());
  CMakeCommands plan = cmake_commands(home_.home, game, tools.cmake, tools.make_program);
  pending_cmake_ = std::move(plan.commands);
  cmake_carry_.clear();
  first_error_line_.clear();

  std::error_code ec;
  // The error_code overload keeps a failed create from throwing; the log file then fails to open
  // instead.
  std::filesystem::create_directories(plan.build_folder, ec);
  auto* log = new QFile(QString::fromStdString(os::utf8(plan.build_folder / "launcher-build.log")));
  if (log->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    build_log_file_ = log;
  else
    delete log;  // the build goes on without its log file

  // The first line goes through add_build_line so that it reaches the log file as well.
  add_build_line("Reading " + image);
  if (build_thread_.joinable()) build_thread_.join();
  build_thread_ = std::thread(&Launcher::main_dol_thread, this, home_, game, image.toStdString());
}

// No process exists yet during preparation, so a stop requested meanwhile is noticed only here,
// after prepare_main_dol returns.
void Launcher::main_dol_thread(Launcher* launcher, Home home, HomeGame game, std::string image) {
  std::string error;
  const bool ok = prepare_main_dol(home, game, image, &error);
  QMetaObject::invokeMethod(
      launcher,
      [launcher, ok, text = QString::fromStdString(error)] {
        if (!ok)
          launcher->finish_build(false, text);
        else if (launcher->stopping_)
          launcher->finish_build(false, "cancelled");
        else
          launcher->run_next_cmake();
      },
      Qt::QueuedConnection);
}

// Each command runs as its own QProcess, and cmake_finished calls back here. The commands
// therefore run strictly in order, an empty list means success, and any failure ends the chain.
void Launcher::run_next_cmake() {
  if (pending_cmake_.empty()) {
    finish_build(true, QString());
    return;
  }
  const std::vector<std::string> command = std::move(pending_cmake_.front());
  pending_cmake_.erase(pending_cmake_.begin());
  const QString program = QString::fromStdString(command[0]);
  QStringList arguments;
  for (std::size_t i = 1; i < command.size(); ++i) arguments.append(QString::fromStdString(command[i]));

  progress_ = -1;
  // The label comes from the first argument: "--build" means the build step, and anything else
  // means configuring.
  add_build_line(arguments.value(0) == "--build" ? "Building with CMake" : "Configuring with CMake");

  cmake_ = new QProcess(this);
  cmake_->setWorkingDirectory(QString::fromStdString(os::utf8(home_.home)));
  // Merging the channels lets readAll return stderr along with stdout, so errors reach the log
  // too.
  cmake_->setProcessChannelMode(QProcess::MergedChannels);
  // A group of its own, so that a stop finds everything the build started.
  cmake_->setChildProcessModifier(os::enter_own_process_group);
  if (QFileInfo(program).isAbsolute()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromStdString(search_path_with(command[0], environment.value("PATH").toStdString())));
    cmake_->setProcessEnvironment(environment);
  }
  connect(cmake_, &QProcess::readyRead, this, &Launcher::read_cmake_output);
  connect(cmake_, &QProcess::finished, this,
          [this](int exitCode, QProcess::ExitStatus exitStatus) { cmake_finished(exitCode, exitStatus); });
  // A process that fails to start emits no finished signal, so that case is handled here. Other
  // errors, such as a crash, still end in cmake_finished.
  connect(cmake_, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) cmake_not_started(program);
  });
  cmake_->start(program, arguments);
}

// take_lines returns only complete lines and carries an unfinished tail in cmake_carry_ to the
// next chunk.
void Launcher::read_cmake_output() {
  if (!cmake_) return;
  const QByteArray chunk = cmake_->readAll();
  for (const std::string& line : take_lines(&cmake_carry_, std::string_view(chunk.constData(), chunk.size())))
    add_build_line(QString::fromStdString(line));
}

// The last output is read and the carried tail is flushed before the process is dropped.
// deleteLater is used because this runs inside the process's own signal.
void Launcher::cmake_finished(int exitCode, int exitStatus) {
  read_cmake_output();
  for (const std::string& line : take_rest(&cmake_carry_)) add_build_line(QString::fromStdString(line));
  cmake_->deleteLater();
  cmake_ = nullptr;

  if (stopping_) {
    finish_build(false, "cancelled");
  } else if (exitCode != 0 || exitStatus != QProcess::NormalExit) {
    // The message is the first "error:" line, or a general one when there was none, followed by
    // the log file's path if the log opened.
    QString text = first_error_line_.isEmpty() ? QString("CMake stopped with an error.") : first_error_line_;
    if (build_log_file_) text += " (All of it is in " + QDir::toNativeSeparators(build_log_file_->fileName()) + ")";
    finish_build(false, text);
  } else {
    run_next_cmake();
  }
}

void Launcher::cmake_not_started(const QString& program) {
  // The reason is read before the process is scheduled for deletion.
  const QString reason = cmake_->errorString();
  cmake_->deleteLater();
  cmake_ = nullptr;
  finish_build(false, "Could not run CMake (" + program + "): " + reason);
}

}  // namespace launcher
