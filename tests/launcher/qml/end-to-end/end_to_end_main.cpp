// The launcher end to end, as a new user meets it: the launcher's own start-up objects
// (the session, and the game-end receiver its start-up installs) over a fresh copy of the
// sample package without its disc image, and a fresh user folder. The test documents
// drive the real window through its items only; they reach the files through the
// singleton EndToEnd of the module Varnok.EndToEnd.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

#include "launcher/app/session.h"
#include "launcher/core/game_end_receiver.h"
#include "module.h"
#include "quick_tests.h"

namespace fs = std::filesystem;

namespace {

QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

// What the tests see of the files around the window.
class EndToEnd : public QObject {
  Q_OBJECT
  // The sample disc image, outside the package, as the file a user would drop.
  Q_PROPERTY(QUrl image MEMBER image_ CONSTANT)
  // Where the pictures of each step go.
  Q_PROPERTY(QString picturesPath MEMBER pictures_ CONSTANT)

 public:
  EndToEnd(fs::path user, const fs::path& image)
      : user_(std::move(user)), image_(QUrl::fromLocalFile(text_of(image))), pictures_(VARNOK_E2E_PICTURES) {
    QDir().mkpath(pictures_);
  }

  // A file of the user folder, "" when there is none.
  Q_INVOKABLE QString readUserFile(const QString& name) const {
    QFile file(text_of(user_) + "/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  fs::path user_;
  QUrl image_;
  QString pictures_;
};

class EndToEndSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    const fs::path source = VARNOK_PACKAGE_DIR;
    const fs::path root = dir_.path().toStdString();
    const fs::path package = root / "Varnok";
    fs::create_directories(package);
    // The package as a user unpacks it, but with an empty ISO folder: the disc image is
    // the user's own, and comes from elsewhere.
    for (const char* part : {"varnok-cli", "sdk"})
      fs::copy(source / part, package / part, fs::copy_options::recursive);
    const fs::path image = root / "Discs" / "varnok-sample.iso";
    fs::create_directories(image.parent_path());
    fs::copy_file(source / "ISO" / "varnok-sample.iso", image);
    // With the news off neither the news feed nor the release feed is fetched: the test
    // reaches no address outside the machine.
    fs::create_directories(package / "user");
    std::ofstream(package / "user" / "launcher.toml") << "[news]\nenabled = false\n";

    // In the start-up's order: the receiver of game ends over the application, then the
    // session for `Varnok --home <package>`.
    game_ends_ = std::make_unique<launcher::GameEndReceiver>(QCoreApplication::instance());
    launcher::StartOptions options;
    options.home = text_of(package);
    session_ = std::make_unique<launcher::Session>(options, QCoreApplication::applicationDirPath(), QDir::tempPath());
    if (!session_->launcher()->homeError().isEmpty()) qFatal("%s", qPrintable(session_->launcher()->homeError()));

    screens_rig::RealObjects objects{session_->launcher(), session_->game_settings(), session_->controls(),
                                     session_->news(), session_->updater()};
    // The window's engine makes its own UserData, as the launcher's does.
    objects.user_data = true;
    screens_rig::use_real_objects(objects);
    end_to_end_ = std::make_unique<EndToEnd>(package / "user", image);
    static EndToEnd* files = end_to_end_.get();
    qmlRegisterSingletonType<EndToEnd>("Varnok.EndToEnd", 1, 0, "EndToEnd", [](QQmlEngine*, QJSEngine*) {
      QJSEngine::setObjectOwnership(files, QJSEngine::CppOwnership);
      return files;
    });
  }

  // While the application still exists, as at the launcher's end.
  void cleanupTestCase() {
    session_.reset();
    game_ends_.reset();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<launcher::GameEndReceiver> game_ends_;
  std::unique_ptr<launcher::Session> session_;
  std::unique_ptr<EndToEnd> end_to_end_;
};

}  // namespace

int main(int argc, char** argv) {
  // As the launcher sets it for the games it starts and the builds it runs.
  qputenv("VARNOK_LAUNCHER", "1");
  EndToEndSetup setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "end_to_end_main.moc"
