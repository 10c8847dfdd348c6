// The game settings and the controls at start-up: made after the Launcher from the
// user folder's files, shown to QML as the very objects main made, locked and stopped
// while a game runs, and their problems sent as one message once the window stands.
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "launcher/app/module.h"
#include "launcher/app/session.h"

using launcher::Controls;
using launcher::GameSettings;
using launcher::Launcher;
using launcher::Session;
using launcher::StartOptions;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so any depth of path can be written.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Converts a path into the QString form that StartOptions and the expected messages use.
QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

class SettingsControlsStartupTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // The temporary directory is shared by all tests in this class. Only the user folder is reset
  // between them.
  fs::path root() const { return dir_.path().toStdString(); }

  // Writes a source tree with one game and points home at it and user_dir at root()/user. The tree
  // is rewritten on each call, which is harmless because the content is the same.
  StartOptions tree_with_games() const {
    write_file(root() / "tree" / "games" / "tl1" / "game.toml",
               "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
    StartOptions options;
    options.home = text_of(root() / "tree");
    options.user_dir = text_of(root() / "user");
    return options;
  }

 private slots:
  // Removing the user folder before each test makes every Session a first start, with no settings
  // or controls files yet.
  void init() { fs::remove_all(root() / "user"); }

  void theObjectsUseTheUserFolderAndQmlSeesThem() {
    Session session(tree_with_games(), "/opt/varnok", "/tmp");
    // The QML singletons must be the very objects the Session made, not copies.
    QCOMPARE(GameSettings::instance, session.game_settings());
    QCOMPARE(Controls::instance, session.controls());
    QVERIFY(fs::is_regular_file(root() / "user" / "controls.toml"));  // its first start writes the defaults
    session.game_settings()->setVolume(40);
    // Changing a setting writes settings.toml at once, without waiting for shutdown.
    QVERIFY(fs::is_regular_file(root() / "user" / "settings.toml"));

    // The window is loaded first so the engine has the Varnok.Launcher module that the component
    // below imports.
    QVERIFY2(session.load_window(launcher::main_document()), qPrintable(session.load_failure()));
    QQmlComponent component(session.engine());
    component.setData("import QtQml\nimport Varnok.Launcher\n"
                      "QtObject { property var settings: GameSettings; property var controls: Controls;"
                      " property int volume: GameSettings.volume }\n",
                      QUrl("file:///singletons.qml"));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("settings").value<QObject*>(), session.game_settings());
    QCOMPARE(object->property("controls").value<QObject*>(), session.controls());
    QCOMPARE(object->property("volume").toInt(), 40);
  }

  // With no games in the home, the settings are not stored. setVolume(40) leaves the volume at 100
  // and no user folder is created.
  void aHomeWithoutGamesReadsAndWritesNoFile() {
    fs::create_directories(root() / "nothing");
    StartOptions options;
    options.home = text_of(root() / "nothing");
    options.user_dir = text_of(root() / "user");
    Session session(options, "/opt/varnok", "/tmp");
    session.game_settings()->setVolume(40);
    QCOMPARE(session.game_settings()->volume(), 100);
    QVERIFY(!fs::exists(root() / "user"));
  }

  void aGameLocksTheSettingsAndClosesTheControlsUntilItEnds() {
    Session session(tree_with_games(), "/opt/varnok", "/tmp");
    Launcher* launcher = session.launcher();
    // Emitting gameStarting by hand stands in for a real launch and must lock both objects.
    emit launcher->gameStarting("GZXE01");
    QVERIFY(session.game_settings()->locked());
    QVERIFY(session.controls()->locked());

    // The game changes both files from its menu.
    write_file(root() / "user" / "settings.toml", "[audio]\nvolume = 20\n");
    write_file(root() / "user" / "controls.toml", "[keyboard]\ngas = [\"G\"]\n");
    // On gameEnded both files are read again, so the values the game wrote while the objects were
    // locked are taken up (volume 20, gas bound to G).
    emit launcher->gameEnded("GZXE01");
    QVERIFY(!session.game_settings()->locked());
    QVERIFY(!session.controls()->locked());
    QCOMPARE(session.game_settings()->volume(), 20);
    // Row 2 is the one whose bindings the controls.toml written above sets to G.
    QCOMPARE(session.controls()->rows().at(2).toMap()["bindings"].toStringList(), QStringList({"G"}));
  }

  // Both files hold a problem that is kept or left out rather than fatal. start() must join the
  // two texts, settings first, with a blank line and send them as one message whose second
  // argument is true.
  void theProblemsOfBothFilesComeAsOneMessage() {
    write_file(root() / "user" / "settings.toml", "[video]\naspect_ratio = \"wide\"\n");
    write_file(root() / "user" / "controls.toml", "[keyboard]\ngas = [\"Foo\"]\n");
    Session session(tree_with_games(), "/opt/varnok", "/tmp");
    QVERIFY(session.load_window(launcher::main_document()));
    QSignalSpy messages(session.launcher(), &Launcher::message);
    // The message goes out from start(), after load_window, so the window already stands to show
    // it.
    session.start();
    QCOMPARE(messages.count(), 1);
    const QString settings = text_of(root() / "user" / "settings.toml");
    const QString controls = text_of(root() / "user" / "controls.toml");
    QCOMPARE(messages[0][0].toString(), settings + ": unknown aspect_ratio \"wide\" (kept auto)\n\n" + controls +
                                            ": [keyboard] gas: unknown input \"Foo\" (left out)");
    QCOMPARE(messages[0][1].toBool(), true);
  }

  // After init removes the user folder, both files are fresh defaults, so start() has nothing to
  // report.
  void filesWithoutProblemsSendNoMessage() {
    Session session(tree_with_games(), "/opt/varnok", "/tmp");
    QVERIFY(session.load_window(launcher::main_document()));
    QSignalSpy messages(session.launcher(), &Launcher::message);
    session.start();
    QCOMPARE(messages.count(), 0);
  }
};

QTEST_MAIN(SettingsControlsStartupTest)
#include "settings_controls_startup_test.moc"
