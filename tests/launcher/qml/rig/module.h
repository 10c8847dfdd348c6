// The QML module Varnok.Launcher as the screens' tests see it: the module's own documents,
// fonts and look, and for each of the launcher's singletons either the real object that
// the test made or a stand-in from this folder, made anew for each engine.
#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <string_view>

class QQmlEngine;

namespace launcher {
class Controls;
class GameSettings;
class Launcher;
class News;
class Updater;
}  // namespace launcher

namespace screens_rig {

// The real objects a test program shows. Without a real controller or updater the
// screens see their stand-ins. The others have no stand-in yet: a document that names
// one the program does not give fails to load.
struct RealObjects {
  launcher::Launcher* launcher = nullptr;
  launcher::GameSettings* game_settings = nullptr;
  launcher::Controls* controls = nullptr;
  launcher::News* news = nullptr;
  launcher::Updater* updater = nullptr;
  // Each engine makes a UserData of its own, as the launcher's does; it reaches the real
  // controller, which the program must have made.
  bool user_data = false;
};

// Chooses the objects; call it before the first engine imports the module.
void use_real_objects(const RealObjects& objects);

// The real controller over the home at `folder` (its user folder inside it), as the
// launcher makes it, keeping launcher.toml in memory only. A home that does not load
// gives a controller with that start-up error, which `error` also receives.
std::unique_ptr<launcher::Launcher> real_launcher(const std::filesystem::path& folder, QString* error);

// Writes `text` to the file at `path` of a test's home, making its folders.
void write_home_file(const std::filesystem::path& path, std::string_view text);

// Lays out in `folder` a package of one game, "Tarnello" (GZXE01), not built.
void lay_out_one_game_package(const std::filesystem::path& folder);

// The real controller over a package home without games that it lays out in `folder`,
// with the news off, so that nothing is fetched: the home of screens that need the real
// News, GameSettings or UserData beside the controller's stand-in.
std::unique_ptr<launcher::Launcher> empty_package_launcher(const std::filesystem::path& folder);

// Gives the running application the look the launcher starts with (style, fonts,
// palette). Every program of the rig calls it once its application object exists.
void prepare_application();

// Lets the engine find the module's qmldir in the resources.
void prepare_engine(QQmlEngine& engine);

}  // namespace screens_rig
