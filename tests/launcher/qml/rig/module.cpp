#include "module.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlModuleRegistration>

#include <fstream>

#include "launcher/app/look.h"
#include "launcher/controls/controls.h"
#include "launcher/core/home.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/settings/game_settings.h"
#include "launcher/update/updater.h"
#include "launcher/userdata/user_data.h"
#include "launcher_stand_in.h"
#include "updater_stand_in.h"

namespace screens_rig {
namespace {

constexpr const char* kUri = "Varnok.Launcher";

RealObjects chosen;

// Registers the way the launcher's own registration does, with the chosen objects.
void register_module() {
  // Uncreatable, so QML can name the types of Launcher.games and Launcher.buildLogModel but not
  // make them. The last argument is the error QML reports if it tries. The metatypes let the
  // pointers pass through properties.
  qmlRegisterUncreatableType<launcher::BuildLogModel>(kUri, 1, 0, "BuildLogModel", "Launcher.buildLogModel");
  qRegisterMetaType<launcher::BuildLogModel*>();
  qmlRegisterUncreatableType<launcher::GameList>(kUri, 1, 0, "GameList", "Launcher.games");
  qRegisterMetaType<launcher::GameList*>();
  if (chosen.launcher) {
    // The real objects are reached through their classes' own create functions, as the launcher's
    // registration does.
    qmlRegisterSingletonType<launcher::Launcher>(kUri, 1, 0, "Launcher", &launcher::Launcher::create);
  } else {
    qmlRegisterSingletonType<LauncherStandIn>(kUri, 1, 0, "Launcher", [](QQmlEngine*, QJSEngine*) -> QObject* {
      return new LauncherStandIn;
    });
  }
  if (chosen.game_settings)
    qmlRegisterSingletonType<launcher::GameSettings>(kUri, 1, 0, "GameSettings", &launcher::GameSettings::create);
  if (chosen.controls) qmlRegisterSingletonType<launcher::Controls>(kUri, 1, 0, "Controls", &launcher::Controls::create);
  if (chosen.news) qmlRegisterSingletonType<launcher::News>(kUri, 1, 0, "News", &launcher::News::create);
  if (chosen.updater) {
    qmlRegisterSingletonType<launcher::Updater>(kUri, 1, 0, "Updater", &launcher::Updater::create);
  } else {
    qmlRegisterSingletonType<UpdaterStandIn>(kUri, 1, 0, "Updater", [](QQmlEngine*, QJSEngine*) -> QObject* {
      return new UpdaterStandIn;
    });
  }
  if (chosen.user_data)
    qmlRegisterSingletonType<launcher::UserData>(kUri, 1, 0, "UserData", [](QQmlEngine*, QJSEngine*) -> QObject* {
      return new launcher::UserData;
    });
  // Makes `import Varnok.Launcher 1.0` resolve as a module.
  qmlRegisterModule(kUri, 1, 0);
}

}  // namespace

void use_real_objects(const RealObjects& objects) { chosen = objects; }

std::unique_ptr<launcher::Launcher> real_launcher(const std::filesystem::path& folder, QString* error) {
  launcher::Home home;
  std::string reason;
  // If the home fails to load, the folder and its user subfolder are still set, so a controller is
  // made either way.
  if (!launcher::load_home(folder, folder / "user", &home, &reason)) {
    home.home = folder;
    home.user = folder / "user";
  }
  // The reason goes both to the caller, when it passes somewhere to put it, and to the controller.
  if (error) *error = QString::fromStdString(reason);
  return std::make_unique<launcher::Launcher>(std::move(home), QString::fromStdString(reason), QString());
}

void write_home_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode writes the text with no newline translation.
  std::ofstream(path, std::ios::binary) << text;
}

void lay_out_one_game_package(const std::filesystem::path& folder) {
  // A package of one game, tl1, with that game's own file beside it.
  write_home_file(folder / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1']\n");
  write_home_file(folder / "sdk" / "games" / "tl1" / "game.toml",
                  "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
}

std::unique_ptr<launcher::Launcher> empty_package_launcher(const std::filesystem::path& folder) {
  // The package lists no games. The news is turned off in the controller's prefs before it is
  // handed out.
  write_home_file(folder / "sdk" / "package.toml", "version = '1.0.4'\ngames = []\n");
  std::unique_ptr<launcher::Launcher> controller = real_launcher(folder, nullptr);
  controller->prefs().news_enabled = false;
  return controller;
}

void prepare_application() {
  // The application must be a QGuiApplication by now, since the look is applied to it.
  launcher::apply_look(*qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
}

// Lets the engine find modules kept in resources under qrc:/qt/qml.
void prepare_engine(QQmlEngine& engine) { engine.addImportPath("qrc:/qt/qml"); }

}  // namespace screens_rig

// The engine calls it on the first import of the module. A program that also links the
// launcher's own registration stops at start: the engine refuses two for one module.
static const QQmlModuleRegistration registration("Varnok.Launcher", screens_rig::register_module);
