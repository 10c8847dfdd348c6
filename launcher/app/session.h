// One run of the launcher: the home, the objects the window reaches (created in a fixed
// order and destroyed in the reverse one, after the engine), and the window.
#pragma once

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "launcher/app/options.h"
#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/settings/game_settings.h"
#include "launcher/update/updater.h"
#include "launcher/userdata/user_data.h"

namespace launcher {

class Session {
 public:
  // Opens the home for the options and creates the launcher's objects. `app_dir` is
  // the program's folder, `temp_dir` the system's temporary folder.
  Session(const StartOptions& options, const QString& app_dir, const QString& temp_dir);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Creates the QML engine and the window from the root document. False when the
  // document gave no window object; load_failure() then says why.
  bool load_window(const QUrl& document);
  QString load_failure() const;

  // Once the window stands: the start-up warnings and the command line's disc images.
  void start();

  // Keeps the window's size in launcher.toml when it is in its normal windowed state.
  void remember_window_size();

  Launcher* launcher() const { return launcher_.get(); }
  GameSettings* game_settings() const { return game_settings_.get(); }
  Controls* controls() const { return controls_.get(); }
  UserData* user_data() const { return user_data_.get(); }
  Updater* updater() const { return updater_.get(); }
  News* news() const { return news_.get(); }
  QQmlApplicationEngine* engine() const { return engine_.get(); }
  QObject* root() const { return root_.get(); }
  QQuickWindow* window() const { return window_; }
  const QStringList& qml_warnings() const { return qml_warnings_; }

 private:
  void play_after_first_scan();
  void connect_objects();

  StartOptions options_;
  QString settings_path_;  // settings.toml and controls.toml, "" for a home without games
  QString controls_path_;
  // The objects the window reaches, in creation order; each lives from here to the end.
  // After the Launcher come GameSettings, Controls, UserData, Updater and News.
  std::unique_ptr<Launcher> launcher_;
  std::unique_ptr<GameSettings> game_settings_;
  std::unique_ptr<Controls> controls_;
  std::unique_ptr<UserData> user_data_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<News> news_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  std::unique_ptr<QObject> root_;
  QStringList qml_warnings_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace launcher
