// Playing a game: starting its program under the game host, following it to its end on
// a detached thread, and telling the user about a bad end.
#include <QtGlobal>

#include <system_error>
#include <thread>

#include "launcher/core/exit_report.h"
#include "launcher/core/game_end_receiver.h"
#include "launcher/core/game_process.h"
#include "launcher/core/launcher.h"
#include "launcher/userdata/game_logs.h"
#include "os/utf8.h"

namespace launcher {
namespace {

std::vector<std::string> game_arguments(const std::filesystem::path& user, bool test_menu, bool game_log) {
  std::vector<std::string> args{"--user-dir", os::utf8(user), "--status", "0"};
  if (test_menu) args.push_back("--test-menu");
  if (game_log) args.push_back("--game-log");
  return args;
}

}  // namespace

void Launcher::play(int index, bool testMenu, bool gameLog) {
  if (index < 0 || index >= games_.rowCount() || !running_id_.isEmpty() || !building_id_.isEmpty()) return;
  const QString id = games_.rows()[index].gameId;
  const HomeGame* game = find_game(home_, id.toStdString());
  if (!game) return;
  const std::vector<std::string> args = game_arguments(home_.user, testMenu, gameLog);

  emit gameStarting(id);
  game_start_time_ = file_time_now();
  const std::filesystem::path log = rotate_game_log(home_.user, game->info.id);
  auto process = std::make_shared<GameProcess>();
  std::string error;
  if (!process->start(game->exe, args, log, &error)) {
    emit message(QString::fromStdString(error), true);
    emit gameEnded(id);
    return;
  }

  running_id_ = id;
  emit runningChanged();
  try {
    std::thread(&Launcher::wait_thread, QPointer<Launcher>(this), process, id).detach();
  } catch (const std::system_error& failure) {
    // Without its wait thread the game is still seen through its lock, like a game
    // started elsewhere, and ends when the lock goes.
    qWarning("game wait: cannot follow %s (%s); watching its lock instead", qPrintable(id), failure.what());
    found_by_lock_ = true;
  }
  switch (prefs_.on_launch) {
    case Close: emit quitRequested(); break;
    case Minimize: emit minimizeRequested(); break;
    default: break;
  }
}

void Launcher::wait_thread(QPointer<Launcher> launcher, std::shared_ptr<GameProcess> game, QString id) {
  const GameProcess::ExitStatus status = game->wait();
  // The controller is touched only on the GUI thread, and only while it exists.
  post_game_end([launcher, id, status] {
    if (launcher) launcher->on_game_ended(id, status.exit_code, status.abnormal);
  });
}

void Launcher::on_game_ended(const QString& id, int exitCode, bool abnormal) {
  running_id_.clear();
  emit runningChanged();
  emit gameEnded(id);

  QString title = id;
  for (const GameRow& row : games_.rows())
    if (row.gameId == id) {
      title = row.title;
      break;
    }
  const std::string game_id = id.toStdString();
  const ExitReport report = game_exit_report(title.toStdString(), exitCode, abnormal,
                                             game_log_path(home_.user, game_id), home_.user, game_start_time_);
  if (report.show) {
    emit raiseRequested();
    emit message(QString::fromStdString(report.message), true);
  }
}

}  // namespace launcher
