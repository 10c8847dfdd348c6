// The QML module Varnok.Launcher as the screens' tests see it: the module's own documents,
// fonts and look, and for each of the launcher's singletons either the real object that
// the test made or a stand-in from this folder, made anew for each engine.
#pragma once

#include <QString>

#include <filesystem>
#include <memory>

class QQmlEngine;

namespace launcher {
class Launcher;
}

namespace screens_rig {

// The real objects a test program shows; a null one is replaced by its stand-in.
struct RealObjects {
  launcher::Launcher* launcher = nullptr;
};

// Chooses the objects; call it before the first engine imports the module.
void use_real_objects(const RealObjects& objects);

// The real controller over the home at `folder` (its user folder inside it), as the
// launcher makes it, keeping launcher.toml in memory only. A home that does not load
// gives a controller with that start-up error, which `error` also receives.
std::unique_ptr<launcher::Launcher> real_launcher(const std::filesystem::path& folder, QString* error);

// Gives the running application the look the launcher starts with (style, fonts,
// palette). Every program of the rig calls it once its application object exists.
void prepare_application();

// Lets the engine find the module's qmldir in the resources.
void prepare_engine(QQmlEngine& engine);

}  // namespace screens_rig
