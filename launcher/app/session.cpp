#include "launcher/app/session.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "launcher/app/home_choice.h"
#include "launcher/app/module.h"

namespace launcher {
namespace {

// The first game's tile picture, once the pictures are made, as the window icon.
void set_window_icon(const GameList& games) {
  const QList<GameRow>& rows = games.rows();
  if (!rows.isEmpty() && !rows.first().tile.isEmpty()) QGuiApplication::setWindowIcon(QIcon(rows.first().tile));
}

}  // namespace

Session::Session(const StartOptions& options, const QString& app_dir, const QString& temp_dir) : options_(options) {
  OpenedHome opened = open_home(options, app_dir, temp_dir);
  QString prefs_path;
  if (!opened.home.games.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails later, where its files are used
    std::filesystem::create_directories(opened.home.user, ignored);
    prefs_path = user_file_path(opened.home, "launcher.toml");
    settings_path_ = user_file_path(opened.home, "settings.toml");
    controls_path_ = user_file_path(opened.home, "controls.toml");
  }

  launcher_ = std::make_unique<Launcher>(std::move(opened.home), opened.error, prefs_path);
  launcher_->setHomeErrorTitle(opened.title);
  game_settings_ = std::make_unique<GameSettings>(settings_path_);
  controls_ = std::make_unique<Controls>(controls_path_);

  const QList<GameRow>& rows = launcher_->games()->rows();
  for (int row = 0; row < rows.size(); ++row)
    if (rows[row].gameId == options_.game) launcher_->setCurrentIndex(row);

  // UserData, Updater and News reach the Launcher through its instance pointer. The
  // news' first fetch is under way before the window shows.
  user_data_ = std::make_unique<UserData>();
  updater_ = std::make_unique<Updater>();
  news_ = std::make_unique<News>();

  if (options_.play) play_after_first_scan();
  connect_objects();
}

Session::~Session() {
  // The window and the engine go before the objects they show.
  root_.reset();
  engine_.reset();
}

void Session::play_after_first_scan() {
  Launcher* launcher = launcher_.get();
  auto* once = new QObject(launcher);
  QObject::connect(launcher, &Launcher::checkingChanged, once, [launcher, once] {
    if (launcher->checking()) return;
    once->deleteLater();
    if (!launcher->homeError().isEmpty()) return;
    const int index = launcher->currentIndex();
    const QList<GameRow>& rows = launcher->games()->rows();
    if (index < 0 || index >= rows.size()) return;
    if (rows[index].gameState == Launcher::Ready) launcher->play(index, false, false);
    else emit launcher->message(rows[index].title + " isn't ready to play yet.", true);
  });
}

void Session::connect_objects() {
  Launcher* launcher = launcher_.get();
  // A starting game takes the input devices and may rewrite its settings: Controls
  // stops and GameSettings locks on gameStarting; on gameEnded Controls starts again,
  // GameSettings unlocks and UserData refreshes.
  GameSettings* settings = game_settings_.get();
  Controls* controls = controls_.get();
  UserData* user_data = user_data_.get();
  QObject::connect(launcher, &Launcher::gameStarting, launcher, [settings, controls] {
    controls->stop();
    settings->setLocked(true);
  });
  QObject::connect(launcher, &Launcher::gameEnded, launcher, [settings, controls, user_data] {
    controls->start();
    settings->setLocked(false);
    // The game may have written cards, game data and its log.
    user_data->refresh();
  });
  QObject::connect(launcher, &Launcher::quitRequested, QCoreApplication::instance(), &QCoreApplication::quit,
                   Qt::QueuedConnection);
  QObject::connect(launcher->games(), &GameList::dataChanged, launcher->games(),
                   [launcher] { set_window_icon(*launcher->games()); });
  set_window_icon(*launcher->games());
}

bool Session::load_window(const QUrl& document) {
  engine_ = std::make_unique<QQmlApplicationEngine>();
  // Every QML error is kept: it decides a smoke test's result.
  engine_->setOutputWarningsToStandardError(false);
  QObject::connect(engine_.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors) {
      qml_warnings_.append(error.toString());
      std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    }
  });
  engine_->addImportPath("qrc:/qt/qml");

  const QVariantMap properties{{"startView", options_.view},
                               {"width", launcher_->prefs().window_width},
                               {"height", launcher_->prefs().window_height}};
  QQmlComponent component(engine_.get(), document);
  // Creating from a component that is not ready crashes the engine.
  if (component.isReady()) root_.reset(component.createWithInitialProperties(properties));
  // The errors of a document that does not load come from the component, not as
  // warnings; without a window they end up in load_failure().
  for (const QQmlError& error : component.errors()) {
    qml_warnings_.append(error.toString());
    if (root_) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
  }
  if (!root_) return false;
  window_ = qobject_cast<QQuickWindow*>(root_.get());
  return true;
}

QString Session::load_failure() const {
  return "Varnok's window could not be loaded.\n\n" + qml_warnings_.join("\n");
}

void Session::start() {
  if (!launcher_->homeError().isEmpty()) return;
  // What settings.toml and controls.toml could not give, as one message.
  QStringList problems;
  for (const QString& text : {game_settings_->error(), game_settings_->warning(), controls_->error()})
    if (!text.isEmpty()) problems << text;
  if (!problems.isEmpty()) emit launcher_->message(problems.join("\n\n"), true);
  for (const QString& image : options_.images)
    launcher_->addImage(QUrl::fromLocalFile(QFileInfo(image).absoluteFilePath()));
}

void Session::remember_window_size() {
  if (!window_ || window_->visibility() != QWindow::Windowed) return;
  launcher_->prefs().window_width = window_->width();
  launcher_->prefs().window_height = window_->height();
  launcher_->save_prefs();
}

}  // namespace launcher
