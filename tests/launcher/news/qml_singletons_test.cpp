// Start-up makes the Updater and the News after the controller, and QML sees those
// very objects, not ones of its own.
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "launcher/app/module.h"
#include "launcher/app/session.h"

namespace fs = std::filesystem;

// The one test builds its own temporary home and session, so nothing is shared with other test
// programs.
class QmlSingletonsTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowSeesTheObjectsStartUpMade() {
    QTemporaryDir dir;
    const fs::path home = dir.path().toStdString();
    fs::create_directories(home / "sdk" / "games" / "tl1");
    std::ofstream(home / "sdk" / "package.toml") << "version = '1.0.4'\ngames = ['tl1']\n";
    std::ofstream(home / "sdk" / "games" / "tl1" / "game.toml") << "id = 'GZXE01'\ntitle = 'T'\nexecutable = 'x'\n";
    launcher::StartOptions options;
    options.home = dir.path();
    // The session is made before any QML exists, so the static instances checked next can only
    // have been set by its start-up.
    launcher::Session session(options, "/opt/varnok", "/tmp");
    QVERIFY(session.updater() && session.news());
    // Both static `instance` pointers name the session's own objects before any document loads.
    QCOMPARE(launcher::Updater::instance, session.updater());
    QCOMPARE(launcher::News::instance, session.news());
    // The main window loads first, in the same engine the component below uses. On failure the
    // session's failure text is printed.
    QVERIFY2(session.load_window(launcher::main_document()), qPrintable(session.load_failure()));

    QQmlComponent component(session.engine());
    // The inline document reads each singleton as a plain value, and reads an enum value and a
    // property through the type names, so C++ can compare them.
    component.setData("import QtQml\nimport Varnok.Launcher\n"
                      "QtObject { property var news: News; property var updater: Updater;\n"
                      "           property int waiting: Updater.Waiting; property bool on: News.enabled }\n",
                      QUrl("file:///singletons.qml"));
    // create() hands ownership to the caller, so the unique_ptr deletes the object when the test
    // ends.
    std::unique_ptr<QObject> seen(component.create());
    QVERIFY2(seen, qPrintable(component.errorString()));
    // The pointers are compared, not the contents: QML must give back the session's objects and
    // not ones the engine made.
    QCOMPARE(seen->property("news").value<QObject*>(), session.news());
    QCOMPARE(seen->property("updater").value<QObject*>(), session.updater());
    QCOMPARE(seen->property("waiting").toInt(), int(launcher::Updater::Waiting));
    // The home writes no launcher settings, so this reads News.enabled as start-up left it.
    QVERIFY(seen->property("on").toBool());
  }
};

QTEST_MAIN(QmlSingletonsTest)
#include "qml_singletons_test.moc"
