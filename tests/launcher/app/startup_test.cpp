// Start-up as main runs it, in this process: which home is used and why it is refused,
// the objects QML sees, the window's first properties and what survives a restart.
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QFontInfo>
#include <QPalette>

#include "launcher/app/home_choice.h"
#include "launcher/app/look.h"
#include "launcher/app/module.h"
#include "launcher/app/session.h"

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

QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

// A source tree with two games.
void make_source_tree(const fs::path& root) {
  write_file(root / "games" / "tl1" / "game.toml", "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
  write_file(root / "games" / "tl2" / "game.toml", "id = 'GZXE02'\ntitle = 'Tarnello 2'\nexecutable = 'varnok-tl2'\n");
}

// A package home: sdk/package.toml lists tl1 with version 1.0.4, and sdk/games/tl1 holds its
// game.toml.
void make_package(const fs::path& root) {
  write_file(root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1']\n");
  write_file(root / "sdk" / "games" / "tl1" / "game.toml", "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'x'\n");
}

// Returns "<missing>" when no object has that name, so a failed check shows the missing item
// instead of an empty text.
QString shown_text(QObject* root, const char* name) {
  QObject* item = root->findChild<QObject*>(name);
  return item ? item->property("text").toString() : QString("<missing>");
}

// Every item drawn in the window, whoever created it.
QList<QQuickItem*> items_below(QQuickItem* item) {
  QList<QQuickItem*> items;
  // Depth first: each child is followed by all of its own descendants.
  for (QQuickItem* child : item->childItems()) items << child << items_below(child);
  return items;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  fs::path root() const { return dir_->path().toStdString(); }

  StartOptions options_for(const fs::path& home) const {
    StartOptions options;
    options.home = text_of(home);
    options.user_dir = text_of(root() / "user");
    return options;
  }

 private slots:
  // A fresh temporary directory for each test, so no user folder or launcher.toml carries over to
  // the next test.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  // apply_look must set the interface font (including its ExtraBold style), the link colour of the
  // inactive palette and the application version.
  void theInterfaceFontsComeFromTheModule() {
    launcher::apply_look(*qApp);
    QCOMPARE(QFontInfo(QGuiApplication::font()).family(), QString("Rounded Mplus 1c"));
    QFont bold("Rounded Mplus 1c");
    bold.setWeight(QFont::ExtraBold);
    QCOMPARE(QFontInfo(bold).styleName(), QString("ExtraBold"));
    QCOMPARE(QGuiApplication::palette().color(QPalette::Inactive, QPalette::Link), QColor(59, 155, 239));
    QCOMPARE(QGuiApplication::applicationVersion(), QString("1.0.1"));
  }

  // Each row gives the program's folder, the temp folder and the refusal title expected, with ""
  // meaning no refusal. For example, "/TMP/Varnok.zip" against "/tmp" is refused, so temp is
  // matched without case. "/tmpx/Varnok.zip" is not refused, because temp must be a whole folder.
  // A 7-Zip folder needs characters after "7zO". ".zipped" does not count as a zip. A zip path
  // also inside AppTranslocation gets the zip title.
  void refusals_data() {
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("title");
    QTest::newRow("zip unpacked in temp") << "/tmp/Varnok-1.0.1.zip/Varnok" << "/tmp" << "Unpack Varnok first";
    QTest::newRow("zip as the last folder") << "/tmp/x/Varnok.ZIP" << "/tmp" << "Unpack Varnok first";
    QTest::newRow("temp in another case") << "/TMP/Varnok.zip" << "/tmp" << "Unpack Varnok first";
    QTest::newRow("7-Zip folder") << "/tmp/7zO4A2bC/Varnok" << "/tmp/" << "Unpack Varnok first";
    QTest::newRow("7-Zip without digits") << "/tmp/7zO/Varnok" << "/tmp" << "";
    QTest::newRow("zip in a longer name") << "/tmp/Varnok.zipped/Varnok" << "/tmp" << "";
    QTest::newRow("zip outside temp") << "/home/me/Varnok.zip/Varnok" << "/tmp" << "";
    QTest::newRow("temp only as a prefix") << "/tmpx/Varnok.zip" << "/tmp" << "";
    QTest::newRow("translocated")
        << "/private/var/folders/ab/AppTranslocation/1234/d/Varnok.app/Contents/MacOS" << "/tmp" << "Move Varnok first";
    QTest::newRow("zip wins") << "/tmp/AppTranslocation/Varnok.zip" << "/tmp" << "Unpack Varnok first";
    QTest::newRow("plain folder") << "/home/me/Varnok" << "/tmp" << "";
  }
  void refusals() {
    QFETCH(QString, app);
    QFETCH(QString, temp);
    QFETCH(QString, title);
    const std::optional<launcher::Refusal> refused = launcher::refusal(app, temp);
    // The title is empty when refusal() returns nothing, so the "" rows check that no refusal was
    // made.
    QCOMPARE(refused ? refused->title : QString(), title);
    // Only the zip refusal's text is checked: it must quote the program's folder exactly as given.
    if (title == "Unpack Varnok first")
      QVERIFY(refused->text.startsWith("Varnok is running from inside its zip file (from a temporary folder, " + app +
                                       "). Unpack the whole archive first"));
  }

  void homeErrors() {
    // Each home that cannot be used: the launcher's error text and title, and whether
    // its games stay.
    const fs::path nothing = root() / "nothing";
    fs::create_directories(nothing);
    const fs::path no_games = root() / "no-games";
    write_file(no_games / "games" / "a" / "game.toml", "title = 'no id'\n");
    const fs::path empty_package = root() / "empty-package";
    write_file(empty_package / "sdk" / "package.toml", "games = []\n");
    const fs::path read_only = root() / "read-only";
    make_package(read_only);
    write_file(read_only / "build", "");  // the write test cannot make its folder

    const struct {
      fs::path home;
      QString error_start;
      QString title;
      int games;
    } cases[] = {
        {nothing, text_of(nothing) + " is neither an Varnok package nor an Varnok source tree (" + text_of(nothing) +
                      " has no games (games/*/game.toml))",
         "", 0},
        {no_games, text_of(no_games) + " is neither an Varnok package nor an Varnok source tree (", "", 0},
        {empty_package, text_of(empty_package / "sdk" / "package.toml") + ": no games", "", 0},
        {read_only, "Varnok cannot write to its folder, " + text_of(read_only) + " (", "Varnok can't write to its folder", 1},
    };
    // open_home must keep the home and user paths even when it fails. For the read-only package it
    // also keeps the one listed game, and the title marks the write failure.
    for (const auto& c : cases) {
      const launcher::OpenedHome opened = launcher::open_home(options_for(c.home), "/opt/varnok", "/tmp");
      QVERIFY2(opened.error.startsWith(c.error_start), qPrintable(opened.error));
      QCOMPARE(opened.title, c.title);
      QCOMPARE(int(opened.home.games.size()), c.games);
      QCOMPARE(opened.home.home, c.home);
      QCOMPARE(opened.home.user, root() / "user");
    }
  }

  // The program's own folder ends in .zip under temp, so without --home it is refused. The user
  // folder is still placed inside it, and no games are loaded.
  void aRefusedFolderIsAcceptedWhenNamedWithHome() {
    const fs::path unpacked = root() / "Varnok.zip";
    make_package(unpacked);
    const QString temp = text_of(root());
    const QString app = text_of(unpacked);
    StartOptions options;  // no --home: the program's folder, inside a zip in temp
    launcher::OpenedHome opened = launcher::open_home(options, app, temp);
    QCOMPARE(opened.title, QString("Unpack Varnok first"));
    QVERIFY(opened.home.games.empty());
    QCOMPARE(opened.home.user, unpacked / "user");

    // Naming the same folder with --home skips the refusal, and the package's one game loads.
    options.home = app;
    opened = launcher::open_home(options, app, temp);
    QCOMPARE(opened.error, QString());
    QCOMPARE(int(opened.home.games.size()), 1);
  }

  // A home without games: the window must show the home error text at the end of its notice body
  // and take its start view from options.view.
  void theWindowShowsTheHomeErrorAndSeesMainsObjects() {
    const fs::path nothing = root() / "nothing";
    fs::create_directories(nothing);
    StartOptions options;
    options.home = text_of(nothing);
    options.view = "saves";
    Session session(options, "/opt/varnok", "/tmp");
    QVERIFY(!fs::exists(nothing / "user"));  // a home without games gets no user folder
    QVERIFY2(session.load_window(launcher::main_document()), qPrintable(session.load_failure()));
    QObject* root = session.root();
    QVERIFY(shown_text(root, "homeErrorBody").endsWith("\n\n" + session.launcher()->homeError()));
    QVERIFY(shown_text(root, "homeErrorBody").contains(" is neither an Varnok package"));
    QCOMPARE(root->property("startView").toString(), QString("saves"));
    QVERIFY(session.window());
    // With no stored size, the window opens at 1280x760.
    QCOMPARE(session.window()->width(), 1280);
    QCOMPARE(session.window()->height(), 760);
    QVERIFY(session.qml_warnings().isEmpty());

    // The documents see main's own controller.
    QQmlComponent seeing(session.engine());
    seeing.setData("import QtQml\nimport Varnok.Launcher\nQtObject { property var controller: Launcher }\n",
                   QUrl("file:///seeing.qml"));
    std::unique_ptr<QObject> seen(seeing.create());
    QVERIFY2(seen, qPrintable(seeing.errorString()));
    QCOMPARE(seen->property("controller").value<QObject*>(), session.launcher());

    // The list model is reached through the Launcher only.
    QQmlComponent creating(session.engine());
    // GameList cannot be created from QML, and the error points to Launcher.games.
    creating.setData("import Varnok.Launcher\nGameList {}\n", QUrl("file:///creating.qml"));
    QVERIFY(creating.isError());
    QVERIFY2(creating.errorString().contains("Launcher.games"), qPrintable(creating.errorString()));
  }

  void theWindowListsTheGamesAndOpensAtTheStoredSize() {
    make_source_tree(root() / "tree");
    // The stored size 900x600 must win over the 1280x760 first size.
    write_file(root() / "user" / "launcher.toml", "[launcher]\nwindow_width = 900\nwindow_height = 600\n");
    Session session(options_for(root() / "tree"), "/opt/varnok", "/tmp");
    QVERIFY2(session.load_window(launcher::main_document()), qPrintable(session.load_failure()));
    QCOMPARE(session.window()->width(), 900);
    QCOMPARE(session.window()->height(), 600);
    // Home shows a card for each game, with its title in place of its logo.
    QStringList shown;
    for (QQuickItem* item : items_below(session.window()->contentItem()))
      if (item->isVisible() && item->property("text").toString().startsWith("Tarnello"))
        shown << item->property("text").toString();
    QVERIFY2(shown.contains("Tarnello") && shown.contains("Tarnello 2"), qPrintable(shown.join(", ")));
    // With a usable home the error notice stays hidden.
    QVERIFY(!session.root()->findChild<QQuickItem*>("homeErrorNotice")->isVisible());
  }

  void theCurrentGameAndLaunchActionSurviveARestart() {
    make_source_tree(root() / "tree");
    {
      // This Session is destroyed at the end of the block. The current game and the launch action
      // are stored in time for the next Session to read them.
      Session session(options_for(root() / "tree"), "/opt/varnok", "/tmp");
      session.launcher()->setCurrentIndex(1);
      session.launcher()->setOnLaunch(Launcher::Close);
    }
    Session again(options_for(root() / "tree"), "/opt/varnok", "/tmp");
    QCOMPARE(again.launcher()->currentId(), QString("GZXE02"));
    QCOMPARE(again.launcher()->onLaunch(), int(Launcher::Close));
  }

  // options.game picks the row by id, so GZXE02 gives index 1, and the first Session stores that
  // choice. "gzxe01" matches no id because case counts, so the second Session keeps the stored
  // index 1.
  void theGameOptionChoosesTheFirstRow() {
    make_source_tree(root() / "tree");
    StartOptions options = options_for(root() / "tree");
    options.game = "GZXE02";
    QCOMPARE(Session(options, "/opt/varnok", "/tmp").launcher()->currentIndex(), 1);
    options.game = "gzxe01";  // no such game: the stored choice stays
    QCOMPARE(Session(options, "/opt/varnok", "/tmp").launcher()->currentIndex(), 1);
  }

  void theWindowSizeIsKeptOnlyFromANormalWindow() {
    make_source_tree(root() / "tree");
    const fs::path prefs = root() / "user" / "launcher.toml";
    {
      Session session(options_for(root() / "tree"), "/opt/varnok", "/tmp");
      QVERIFY(session.load_window(launcher::main_document()));
      // The normal size is set to 1000x700 before maximizing. A maximized window stores nothing,
      // even after it is closed.
      session.window()->resize(1000, 700);
      session.window()->showMaximized();
      session.remember_window_size();
      QVERIFY(!fs::exists(prefs));
      // A quit closes the window before the end: its last state counts.
      session.window()->close();
      session.remember_window_size();
      QVERIFY(!fs::exists(prefs));
      // Only when the window is back to normal, resized and then closed is 1000x700 stored, and
      // the next Session reads it.
      session.window()->showNormal();
      session.window()->resize(1000, 700);
      session.window()->close();
      session.remember_window_size();
    }
    Session again(options_for(root() / "tree"), "/opt/varnok", "/tmp");
    QCOMPARE(again.launcher()->prefs().window_width, 1000);
    QCOMPARE(again.launcher()->prefs().window_height, 700);
  }

  // With play set, the Session waits for the first scan. The game is not built, so exactly one
  // message says it isn't ready, with true as its second argument.
  void playWaitsForTheFirstScanAndSaysWhenTheGameIsNotReady() {
    make_source_tree(root() / "tree");
    StartOptions options = options_for(root() / "tree");
    options.play = true;
    Session session(options, "/opt/varnok", "/tmp");
    QSignalSpy messages(session.launcher(), &Launcher::message);
    QTRY_VERIFY(!session.launcher()->checking());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Tarnello isn't ready to play yet."));
    QCOMPARE(messages[0][1].toBool(), true);
    // A later scan sends no further message, because play acts on the first scan only.
    session.launcher()->refresh();
    QTRY_VERIFY(!session.launcher()->checking());
    QCOMPARE(messages.count(), 1);
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
