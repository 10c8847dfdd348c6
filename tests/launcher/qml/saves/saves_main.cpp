// Qt Quick tests of the saves tab over the real UserData and GameSettings: a package home
// of two games whose user folder the fixture fills with cards, backups, screenshots, a
// game log and game data. A game "runs" while the fixture holds its lock, as a running
// game does, so the real controller sees it through its own probe. The screens see the
// controller's stand-in, which records the folders they ask to open instead of opening
// a file manager; the real controller's messages are kept by the fixture.
#include <QObject>
#include <QStringList>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/settings/game_settings.h"
#include "module.h"
#include "os/file_lock.h"
#include "quick_tests.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// What the tab's tests reach of the user folder, as the QML singleton Fixture.
class Fixture : public QObject {
  Q_OBJECT
  // The messages the real controller sent, each as "text" or "error: text".
  Q_PROPERTY(QStringList messages MEMBER messages_ NOTIFY messagesChanged)

 public:
  explicit Fixture(fs::path user) : user_(std::move(user)) {}

  void keep_message(const QString& text, bool error) {
    messages_.append(error ? "error: " + text : text);
    emit messagesChanged();
  }

  // The user folder as at the start of every test: three cards of the first game (the
  // settings hold the second), two backups, 13 screenshots a minute apart (shot_12
  // newest), a log of 300 lines with one far wider than the box, and the game's data.
  Q_INVOKABLE void reset() {
    for (const char* entry : {"cards", "backups", "screenshots", "logs", "backup_GZXE01.bin", "incoming", "outgoing"})
      fs::remove_all(user_ / entry);
    for (const char* card : {"Card 1", "Card 2", "Zed"})
      write_file(user_ / "cards" / "GZXE01" / (std::string(card) + ".bin"), "PELKO001");
    write_file(user_ / "backups" / "2026-12-01 10-00-00" / "settings.toml", "[game]\ncard = 'Card 2'\n");
    write_file(user_ / "backups" / "2026-12-10 09-30-00 before restoring" / "cards" / "GZXE01" / "Card 1.bin",
               std::string(2048, 'x'));
    const fs::path pictures = fs::path(SCREENS_FIXTURES);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 13; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "shot_%02d.png", i);
      const fs::path shot = user_ / "screenshots" / name;
      fs::create_directories(shot.parent_path());
      fs::copy_file(pictures / ("hero_" + std::to_string(i % 3) + ".png"), shot);
      fs::last_write_time(shot, now - std::chrono::minutes(13 - i));
    }
    std::string log;
    for (int i = 1; i <= 300; ++i) log += "[main] frame " + std::to_string(i) + ": all well\n";
    log += "[video] " + std::string(400, '=') + " the end of a very long line\n";
    write_file(user_ / "logs" / "GZXE01.log", log);
    write_file(user_ / "backup_GZXE01.bin", "DATA");
    messages_.clear();
    emit messagesChanged();
  }

  Q_INVOKABLE QString url(const QString& relative) const {
    return QUrl::fromLocalFile(QString::fromStdString((user_ / relative.toStdString()).string())).toString();
  }
  Q_INVOKABLE bool exists(const QString& relative) const { return fs::exists(user_ / relative.toStdString()); }
  Q_INVOKABLE QString read(const QString& relative) const {
    std::ifstream file(user_ / relative.toStdString(), std::ios::binary);
    return QString::fromStdString(std::string(std::istreambuf_iterator<char>(file), {}));
  }
  Q_INVOKABLE void remove(const QString& relative) { fs::remove_all(user_ / relative.toStdString()); }
  Q_INVOKABLE void write(const QString& relative, const QString& text) {
    write_file(user_ / relative.toStdString(), text.toStdString());
  }

  // Holds the game's lock as a running game does; the controller's probe sees it within
  // a second.
  Q_INVOKABLE void holdGameLock(bool hold) {
    if (hold) {
      lock_ = std::make_unique<os::FileLock>();
      lock_->try_lock(user_ / ".lock-GZXE01");
    } else {
      lock_.reset();
    }
  }

 signals:
  void messagesChanged();

 private:
  fs::path user_;
  std::unique_ptr<os::FileLock> lock_;
  QStringList messages_;
};

class SavesSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    const fs::path root = home_.path().toStdString();
    write_file(root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1', 'tl2']\n");
    write_file(root / "sdk" / "games" / "tl1" / "game.toml", "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
    write_file(root / "sdk" / "games" / "tl2" / "game.toml", "id = 'GZXE02'\ntitle = 'Tarnello 2'\nexecutable = 'varnok-tl2'\n");
    write_file(root / "user" / "settings.toml", "[game]\ncard = 'Card 2'\n");
    fixture_ = std::make_unique<Fixture>(root / "user");
    fixture_->reset();
    launcher_ = screens_rig::real_launcher(root, nullptr);
    launcher_->prefs().news_enabled = false;
    const QString user = QString::fromStdString((root / "user").string());
    settings_ = std::make_unique<launcher::GameSettings>(user + "/settings.toml");
    controls_ = std::make_unique<launcher::Controls>(user + "/controls.toml");
    QObject::connect(launcher_.get(), &launcher::Launcher::message, fixture_.get(), &Fixture::keep_message);
    screens_rig::use_real_objects({nullptr, settings_.get(), controls_.get(), nullptr, nullptr, true});
    qmlRegisterSingletonInstance("SavesFixture", 1, 0, "Fixture", fixture_.get());
  }

 private:
  QTemporaryDir home_;
  std::unique_ptr<Fixture> fixture_;
  std::unique_ptr<launcher::Launcher> launcher_;
  std::unique_ptr<launcher::GameSettings> settings_;
  std::unique_ptr<launcher::Controls> controls_;
};

}  // namespace

int main(int argc, char** argv) {
  SavesSetup setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "saves_main.moc"
