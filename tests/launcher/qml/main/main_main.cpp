// Qt Quick tests of the launcher's main window. The window sees the controller's stand-in,
// for the builds, messages and requests a test machine cannot produce on cue; the screens
// it places need the real GameSettings, Controls, News and UserData, which read an empty
// package home made here (news off, so nothing is fetched).
#include <QTemporaryDir>

#include <memory>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/settings/game_settings.h"
#include "module.h"
#include "quick_tests.h"

namespace {

class MainWindowSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    launcher_ = screens_rig::empty_package_launcher(home_.path().toStdString());
    const QString user = home_.path() + "/user";
    settings_ = std::make_unique<launcher::GameSettings>(user + "/settings.toml");
    controls_ = std::make_unique<launcher::Controls>(user + "/controls.toml");
    news_ = std::make_unique<launcher::News>();
    screens_rig::RealObjects objects{nullptr, settings_.get(), controls_.get(), news_.get(), nullptr};
    objects.user_data = true;
    screens_rig::use_real_objects(objects);
  }

 private:
  QTemporaryDir home_;
  // Made in the launcher's order, destroyed in the reverse one.
  std::unique_ptr<launcher::Launcher> launcher_;
  std::unique_ptr<launcher::GameSettings> settings_;
  std::unique_ptr<launcher::Controls> controls_;
  std::unique_ptr<launcher::News> news_;
};

}  // namespace

int main(int argc, char** argv) {
  MainWindowSetup setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "main_main.moc"
