// Qt Quick tests over the real controller, in a package home of one game that has no
// disc image: what the screens see of it needs no stand-in.
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "launcher/core/launcher.h"
#include "module.h"
#include "quick_tests.h"

namespace {

void write_file(const std::filesystem::path& path, const char* text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class RealLauncher : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    const std::filesystem::path root = home_.path().toStdString();
    write_file(root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1']\n");
    write_file(root / "sdk" / "games" / "tl1" / "game.toml",
               "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
    launcher_ = screens_rig::real_launcher(root, nullptr);
    screens_rig::use_real_objects({launcher_.get()});
  }

 private:
  QTemporaryDir home_;
  std::unique_ptr<launcher::Launcher> launcher_;
};

}  // namespace

int main(int argc, char** argv) {
  RealLauncher setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "real_launcher_main.moc"
