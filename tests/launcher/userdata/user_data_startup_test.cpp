// The user data object in the launcher's start-up: the window's UserData is the
// engine's own object, and the end of a game refreshes the one the start-up made.
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "launcher/app/module.h"
#include "launcher/app/session.h"

namespace fs = std::filesystem;

class UserDataStartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Loads the main window over a home with one game. It then builds a separate QML component in
  // the same engine to fetch the object QML answers for UserData.
  void theGameEndRefreshesTheStartUpsObject() {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "games" / "tl1");
    std::ofstream(tree / "games" / "tl1" / "game.toml")
        << "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n";
    launcher::StartOptions options;
    options.home = QString::fromStdString(tree.string());
    options.user_dir = QString::fromStdString((root / "user").string());
    launcher::Session session(options, "/opt/varnok", "/tmp");
    QVERIFY2(session.load_window(launcher::main_document()), qPrintable(session.load_failure()));

    QQmlComponent component(session.engine());
    component.setData("import QtQml\nimport Varnok.Launcher\nQtObject { property QtObject data: UserData }\n",
                      QUrl("file:///user_data.qml"));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* engines = qobject_cast<launcher::UserData*>(object->property("data").value<QObject*>());
    QVERIFY(engines);
    // The object QML hands out must be a different instance from session.user_data().
    QVERIFY(engines != session.user_data());

    fs::create_directories(root / "user" / "cards" / "GZXE01");
    std::ofstream(root / "user" / "cards" / "GZXE01" / "Card 1.bin") << "card";
    // The card file is written before the signal, so a reread can find it. gameEnded for the game
    // makes the session's object reread its folder, while the QML object, never refreshed, still
    // lists no cards.
    emit session.launcher()->gameEnded("GZXE01");
    QCOMPARE(session.user_data()->cards(), QStringList{"Card 1"});
    QCOMPARE(engines->cards(), QStringList());
  }
};

QTEST_MAIN(UserDataStartupTest)
#include "user_data_startup_test.moc"
