// Qt Quick tests over the real objects, in a package home of one game that has no disc
// image (its ISO folder holds a file that is none), with a settings file of the test's
// own: what the screens see of them needs no stand-in.
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/settings/game_settings.h"
#include "launcher/update/updater.h"
#include "module.h"
#include "quick_tests.h"

namespace {

class RealLauncher : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    const std::filesystem::path root = home_.path().toStdString();
    screens_rig::lay_out_one_game_package(root);
    screens_rig::write_home_file(root / "user" / "settings.toml", "[video]\nwindow_width = 1600\n");
    // A file in the ISO folder that is no disc image: the scan passes it over.
    screens_rig::write_home_file(root / "ISO" / "broken.iso", "not a disc image\n");
    launcher_ = screens_rig::real_launcher(root, nullptr);
    const QString user = QString::fromStdString((root / "user").string());
    settings_ = std::make_unique<launcher::GameSettings>(user + "/settings.toml");
    controls_ = std::make_unique<launcher::Controls>(user + "/controls.toml");
    // With the news off neither the news feed nor the release feed is fetched: a test
    // reaches no address outside the machine.
    launcher_->prefs().news_enabled = false;
    updater_ = std::make_unique<launcher::Updater>();
    news_ = std::make_unique<launcher::News>();
    screens_rig::use_real_objects({launcher_.get(), settings_.get(), controls_.get(), news_.get(), updater_.get(), true});
  }

 private:
  QTemporaryDir home_;
  // Made in the launcher's order, destroyed in the reverse one.
  std::unique_ptr<launcher::Launcher> launcher_;
  std::unique_ptr<launcher::GameSettings> settings_;
  std::unique_ptr<launcher::Controls> controls_;
  std::unique_ptr<launcher::Updater> updater_;
  std::unique_ptr<launcher::News> news_;
};

}  // namespace

int main(int argc, char** argv) {
  RealLauncher setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "real_launcher_main.moc"
