// Qt Quick tests of the settings dialog and its pages over the real objects: the
// controller with its launcher.toml, GameSettings and Controls over the files of a
// temporary user folder, News reading a local feed file (nothing is fetched from the
// network), and SDL's virtual controllers. The documents reach the files and the
// devices through the singleton SettingsRig of the module Varnok.SettingsTest.
#include <SDL3/SDL.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <fstream>
#include <memory>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "file_reader.h"
#include "launcher/settings/game_settings.h"
#include "module.h"
#include "quick_tests.h"
#include "support/virtual_controller.h"

namespace {

// The real GameSettings, counting how often the screens ask for the cameras: the
// dialog may ask only at two moments, since listing them can take long.
class CountedGameSettings : public launcher::GameSettings {
  Q_OBJECT
  Q_PROPERTY(int webcamCalls MEMBER webcam_calls_ NOTIFY webcamCallsChanged)

 public:
  using GameSettings::GameSettings;

  // Hides the base's method for QML, which finds methods by name on the object's class.
  Q_INVOKABLE QStringList webcams() {
    ++webcam_calls_;
    emit webcamCallsChanged();
    return GameSettings::webcams();
  }

 signals:
  void webcamCallsChanged();

 private:
  int webcam_calls_ = 0;
};

// What the tests do outside the screens: the files of the user folder, a game starting
// and ending as the launcher reports it to the objects, virtual controllers, and the
// addresses handed to the desktop.
class SettingsRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString userPath READ userPath CONSTANT)
  Q_PROPERTY(QStringList openedUrls MEMBER opened_urls_ NOTIFY openedUrlsChanged)

 public:
  SettingsRig(QString user, launcher::Launcher* launcher, launcher::GameSettings* settings, launcher::Controls* controls)
      : user_(std::move(user)),
        launcher_(launcher),
        settings_(settings),
        controls_(controls),
        reader_(user_ + "/controls.toml") {
    QDesktopServices::setUrlHandler("file", this, "open");
  }
  ~SettingsRig() override { QDesktopServices::unsetUrlHandler("file"); }

  QString userPath() const { return user_; }

  Q_INVOKABLE QString readFile(const QString& name) const {
    QFile file(user_ + "/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  Q_INVOKABLE bool exists(const QString& name) const { return QFileInfo::exists(user_ + "/" + name); }
  Q_INVOKABLE void writeFile(const QString& name, const QString& text) {
    QFile file(user_ + "/" + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
  }
  // A folder with a file inside: nothing can be written or moved over it.
  Q_INVOKABLE void block(const QString& name) {
    QDir(user_).mkpath(name);
    writeFile(name + "/keep", "");
  }
  Q_INVOKABLE void remove(const QString& name) {
    const QString path = user_ + "/" + name;
    if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
    else QFile::remove(path);
  }

  // What the launcher does to the two objects when a game starts and when it ends.
  Q_INVOKABLE void startGame() {
    settings_->setLocked(true);
    controls_->stop();
  }
  Q_INVOKABLE void endGame() {
    settings_->setLocked(false);
    controls_->start();
  }
  // Reads controls.toml anew, as after a restored backup.
  Q_INVOKABLE void reloadControls() { controls_->reload(); }

  // Back to a fresh user folder with the default settings and controls, no game running,
  // no controller, and the launcher's own options at their defaults.
  Q_INVOKABLE void reset() {
    detachControllers();
    settings_->setLocked(false);
    controls_->start();
    for (const char* name : {"settings.toml", "settings.toml.bad", "controls.toml", "controls.toml.bad",
                             "controls.toml.tmp", "settings.toml.tmp"})
      remove(name);
    settings_->reload();
    controls_->setDevice(0);
    controls_->reload();
    launcher_->setOnLaunch(0);
    opened_urls_.clear();
    emit openedUrlsChanged();
  }

  Q_INVOKABLE int attachController(const QString& name, bool gamepad) {
    const SDL_JoystickID id = attach_virtual_controller(gamepad ? SDL_JOYSTICK_TYPE_GAMEPAD : SDL_JOYSTICK_TYPE_WHEEL,
                                                        name.toUtf8().constData());
    if (id) attached_.push_back(id);
    return static_cast<int>(id);
  }
  // Presses a button of a virtual controller (SDL reports changes only, so it is let go
  // first); false when the object has not opened the controller.
  Q_INVOKABLE bool pressButton(int id, int button) {
    SDL_Joystick* joystick = SDL_GetJoystickFromID(static_cast<SDL_JoystickID>(id));
    if (!joystick) return false;
    SDL_SetJoystickVirtualButton(joystick, button, false);
    SDL_SetJoystickVirtualButton(joystick, button, true);
    return true;
  }
  Q_INVOKABLE void detachControllers() {
    for (SDL_JoystickID id : attached_) SDL_DetachVirtualJoystick(id);
    attached_.clear();
  }

  // A reader of controls.toml on a thread of its own; stopped, it tells how often it
  // read the file and how often that was not a whole file.
  Q_INVOKABLE void startReading() { reader_.start(); }
  Q_INVOKABLE QVariantMap stopReading() {
    reader_.stop();
    return {{"reads", reader_.reads()}, {"torn", reader_.torn()}};
  }

  // A key press as X11 and Wayland deliver it: with the key's XKB key code.
  Q_INVOKABLE void pressKey(QObject* target, int key, int evdevCode) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, static_cast<quint32>(evdevCode + 8), 0, 0);
    QCoreApplication::sendEvent(target, &press);
  }

 public slots:
  void open(const QUrl& url) {
    opened_urls_ << url.toString();
    emit openedUrlsChanged();
  }

 signals:
  void openedUrlsChanged();

 private:
  QString user_;
  launcher::Launcher* launcher_;
  launcher::GameSettings* settings_;
  launcher::Controls* controls_;
  QStringList opened_urls_;
  std::vector<SDL_JoystickID> attached_;
  screens_rig::ControlsFileReader reader_;
};

class SettingsSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    const std::filesystem::path root = home_.path().toStdString();
    screens_rig::lay_out_one_game_package(root);
    const std::filesystem::path user = root / "user";
    const QString user_path = QString::fromStdString(user.string());
    // News from a local file: a refresh reads it, and nothing goes out to the network.
    screens_rig::write_home_file(user / "news-feed.toml", "[[news]]\nid = 'a'\ndate = 2024-05-01\ntitle = 'Spring cup'\n");
    screens_rig::write_home_file(user / "launcher.toml",
               ("[news]\nurl = '" + QUrl::fromLocalFile(user_path + "/news-feed.toml").toString().toStdString() + "'\n")
                   .c_str());

    launcher::Home home;
    std::string reason;
    if (!launcher::load_home(root, user, &home, &reason)) qFatal("the test's home does not load: %s", reason.c_str());
    launcher_ = std::make_unique<launcher::Launcher>(std::move(home), QString(), user_path + "/launcher.toml");
    settings_ = std::make_unique<CountedGameSettings>(user_path + "/settings.toml");
    controls_ = std::make_unique<launcher::Controls>(user_path + "/controls.toml");
    news_ = std::make_unique<launcher::News>();
    rig_ = std::make_unique<SettingsRig>(user_path, launcher_.get(), settings_.get(), controls_.get());
    screens_rig::use_real_objects({launcher_.get(), settings_.get(), controls_.get(), news_.get(), nullptr, false});
    static SettingsRig* rig = rig_.get();
    qmlRegisterSingletonType<SettingsRig>("Varnok.SettingsTest", 1, 0, "SettingsRig", [](QQmlEngine*, QJSEngine*) {
      QJSEngine::setObjectOwnership(rig, QJSEngine::CppOwnership);
      return rig;
    });
  }

  void cleanupTestCase() { rig_->detachControllers(); }

 private:
  QTemporaryDir home_;
  // Made in the launcher's order, destroyed in the reverse one.
  std::unique_ptr<launcher::Launcher> launcher_;
  std::unique_ptr<CountedGameSettings> settings_;
  std::unique_ptr<launcher::Controls> controls_;
  std::unique_ptr<launcher::News> news_;
  std::unique_ptr<SettingsRig> rig_;
};

}  // namespace

int main(int argc, char** argv) {
  SettingsSetup setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "settings_main.moc"
