// Qt Quick tests of Home and the backdrop. The screens see the controller's stand-in, for
// the builds, progress and running games a test machine cannot show; the news panel
// needs the real News (and Updater), which read the real controller's home: an empty
// package home with the news off, so nothing is fetched.
#include <QTemporaryDir>

#include <memory>

#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/update/updater.h"
#include "module.h"
#include "quick_tests.h"

namespace {

class HomeSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    launcher_ = screens_rig::empty_package_launcher(home_.path().toStdString());
    updater_ = std::make_unique<launcher::Updater>();
    news_ = std::make_unique<launcher::News>();
    screens_rig::use_real_objects({nullptr, nullptr, nullptr, news_.get(), updater_.get(), false});
  }

 private:
  QTemporaryDir home_;
  std::unique_ptr<launcher::Launcher> launcher_;
  std::unique_ptr<launcher::Updater> updater_;
  std::unique_ptr<launcher::News> news_;
};

}  // namespace

int main(int argc, char** argv) {
  HomeSetup setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "home_main.moc"
