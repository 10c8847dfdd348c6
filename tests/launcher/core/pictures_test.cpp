// The controller's services around a game: pictures made on a worker from the disc
// images, folders and links handed to the desktop (caught here with Qt's URL handlers and
// a file manager of the test's own on a private session bus), and removing a built game.
#include <QDBusConnection>
#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

#include "image_fixture.h"
#include "launcher/core/launcher.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"
#include "launcher/art/gx_texture.h"
#include "texture_writer.h"

using image_fixture::LockHolder;
using image_fixture::settled;
using image_fixture::text;
using launcher::Launcher;
namespace fs = std::filesystem;

namespace {

// Row `index` of the controller's games model.
const launcher::GameRow& row(Launcher& controller, int index) { return controller.games()->rows()[index]; }

// What would have gone to the desktop.
class Desktop : public QObject {
  Q_OBJECT

 public:
  // Each scheme is routed to the `open` slot, so URLs are recorded instead of reaching the
  // desktop; the destructor unsets the schemes, so later tests get the default handling again.
  explicit Desktop(const QStringList& schemes) : schemes_(schemes) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~Desktop() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }

 private:
  QStringList schemes_;
};

// A file manager as the freedesktop interface describes it.
class FileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList shown;

 public slots:
  // The interface name and the ShowItems name and arguments follow org.freedesktop.FileManager1;
  // the second argument, a startup id, is ignored.
  void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT

 private:
  QProcess bus_;
  QString bus_address_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<image_fixture::Package> package_;

  fs::path root() const { return dir_->path().toStdString(); }
  fs::path user() const { return package_->root() / "user"; }
  fs::path iso() const { return package_->root() / "ISO"; }

 private slots:
  // A session bus of the test's own, with no services that could be started on it.
  void initTestCase() {
    const QString config = QDir::temp().filePath("varnok-pictures-test-bus.conf");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The config has no service folders, so nothing can be started on demand. Its policy lets any
    // connection own names and send to any destination.
    file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    file.close();
    bus_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
    QVERIFY2(bus_.waitForReadyRead(10000), "dbus-daemon did not start");
    // --print-address writes the bus address as the first line of output.
    bus_address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    // The variable must be set before the first use of sessionBus(), so that Qt connects to this
    // bus rather than the user's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
  }

  void cleanupTestCase() {
    // The daemon runs with --nofork, so killing this process ends the bus.
    bus_.kill();
    bus_.waitForFinished(10000);
  }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Each test gets a new two-game package under <temp>/pkg, with no user folder yet.
    package_ = std::make_unique<image_fixture::Package>(root() / "pkg");
  }

  void oneWorkerMakesThePicturesOfEveryRowThenOneScanShowsThem() {
    package_->write_image(iso() / "tl1.iso", 0);
    package_->write_image(iso() / "tl2.iso", 1);
    Launcher controller(package_->load(), "", "");
    QSignalSpy scans(&controller, &Launcher::checkingChanged);
    QVERIFY(settled(controller));
    QCOMPARE(row(controller, 0).heroes, QStringList{text(user() / "art" / "GZXE01" / "hero_1a.png")});
    QCOMPARE(row(controller, 1).heroes, QStringList{text(user() / "art" / "GZXE02" / "hero_1a.png")});
    // GZXE01's art.toml is no newer than GZXE02's, which is how the test checks that the rows'
    // pictures are made in order.
    QVERIFY(fs::last_write_time(user() / "art" / "GZXE01" / "art.toml") <=
            fs::last_write_time(user() / "art" / "GZXE02" / "art.toml"));
    // The first scan's end, then one more scan for both games' pictures; a scan of its
    // own finds nothing more to make.
    controller.refresh();
    QVERIFY(settled(controller));
    // The spy connects after the constructor has started the first scan, so it sees only that
    // scan's end. Two more scans of two changes each give five, so any extra scan would show.
    QCOMPARE(scans.count(), 5);
  }

  void picturesThatCannotBeMadeAreTriedAgainOnlyAfterAnImageIsAdded() {
    package_->write_image(iso() / "tl1.iso", 0);
    // A file at user/art stops the picture folder from being made.
    testing_support::write_text(user() / "art", "a file where the art folder must be");
    QTest::ignoreMessage(QtWarningMsg, qPrintable("pictures for GZXE01: cannot create " +
                                                  text(user() / "art" / "GZXE01")));
    Launcher controller(package_->load(), "", "");
    QSignalSpy scans(&controller, &Launcher::checkingChanged);
    QSignalSpy messages(&controller, &Launcher::message);
    // Three changes are the first scan's end plus one more scan; the failure only warns, and no
    // message reaches the user.
    QVERIFY(QTest::qWaitFor([&] { return scans.count() == 3 && !controller.checking(); }, 60000));
    QCOMPARE(messages.count(), 0);

    // From here on, any pictures warning fails the test, so the refresh must not try the failed
    // game again.
    QTest::failOnWarning(QRegularExpression("^pictures for"));
    controller.refresh();
    QVERIFY(QTest::qWaitFor([&] { return scans.count() == 5 && !controller.checking(); }, 60000));

    fs::remove(user() / "art");
    // The image is put outside ISO and handed over with addImage, which is what makes the failed
    // game be tried again.
    package_->write_image(root() / "tl2.iso", 1);
    controller.addImage(QUrl::fromLocalFile(text(root() / "tl2.iso")));
    QVERIFY(settled(controller));  // both games' pictures, the first game's tried again
    QCOMPARE(row(controller, 0).heroes.size(), 1);
    QCOMPARE(row(controller, 1).heroes.size(), 1);
  }

  void closingDuringAnExtractionStopsBeforeTheNextGame() {
    // Many large noisy pictures, so that the first game's extraction takes a while.
    std::vector<testing_support::DiscFile> files;
    // The loop makes 32 pictures named course_1a to course_4h, each of two noisy 320 by 480 RGBA8
    // tiles.
    for (int course = 0; course < 32; ++course) {
      const art_testing::TplImage half =
          art_testing::texture(320, 480, launcher::gx::kRGBA8, testing_support::pattern(320 * 480 * 4, course));
      files.push_back({std::string("course_") + char('1' + course / 8) + char('a' + course % 8) + ".tpl",
                       art_testing::make_tpl({half, half}).bytes});
    }
    testing_support::write_bytes(iso() / "tl1.iso",
                                 testing_support::make_disc("GZXE01", package_->game(0).dol, files).bytes);
    package_->write_image(iso() / "tl2.iso", 1);

    auto controller = std::make_unique<Launcher>(package_->load(), "", "");
    // This waits only for the first game's folder to appear, which means its extraction has begun.
    QVERIFY(QTest::qWaitFor([&] { return fs::exists(user() / "art" / "GZXE01"); }, 60000));
    const bool first_done = fs::exists(user() / "art" / "GZXE01" / "art.toml");
    controller.reset();
    // If the first game finished before the close, the case cannot be shown, so the test is
    // skipped.
    if (first_done) QSKIP("the first game's pictures were made before the close");
    // Destroying the controller lets the running extraction finish, but it does not start the
    // second game's.
    QVERIFY(fs::exists(user() / "art" / "GZXE01" / "art.toml"));  // the running one ends
    QVERIFY(!fs::exists(user() / "art" / "GZXE02"));              // the next one never starts
  }

  void foldersAreMadeAndHandedToTheDesktop() {
    package_->write_image(iso() / "tl1.iso", 0);
    testing_support::write_text(user() / "screenshots", "a file where the folder must be");
    Launcher controller(package_->load(), "", "");
    QVERIFY(settled(controller));
    // With row 1 current, "cards" is GZXE02's folder.
    controller.setCurrentIndex(1);
    Desktop desktop({"file"});
    const std::pair<QString, fs::path> folders[] = {
        {"home", package_->root()},          {"iso", iso()},
        {"screenshots", user() / "screenshots"},  // cannot be made, opened all the same
        {"logs", user() / "logs"},           {"backups", user() / "backups"},
        {"cards", user() / "cards" / "GZXE02"}, {"user", user()},
        {"Logs", user()},                    {"", user()},
    };
    for (const auto& [which, folder] : folders) {
      desktop.opened.clear();
      controller.openFolder(which);
      QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(text(folder))});
      // Every folder exists afterwards; for screenshots it is the blocking file that exists.
      QVERIFY(fs::exists(folder));
    }

    launcher::Home empty;
    empty.home = root();
    empty.user = root() / "nobody";
    Launcher without_games(empty, "no games", "");
    desktop.opened.clear();
    without_games.openFolder("cards");
    without_games.openFolder("image");
    // With no games, only one of the two calls opens anything, and that is the user folder,
    // <root>/nobody.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(text(root() / "nobody"))});
  }

  void theImageIsShownSelectedInTheFileManager() {
    package_->write_image(iso() / "tl1.iso", 0);
    Launcher controller(package_->load(), "", "");
    QVERIFY(settled(controller));
    Desktop desktop({"file"});

    // No file manager answers: the folder that holds the image opens.
    controller.openFolder("image");
    QTRY_COMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(text(iso()))});

    // A separate connection owns the service, so calls from the launcher's own connection reach it
    // through the bus.
    QDBusConnection connection = QDBusConnection::connectToBus(bus_address_, "file-manager");
    FileManager manager;
    QVERIFY(connection.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService("org.freedesktop.FileManager1"));
    controller.openFolder("image");
    // The file manager is given the image file's own URL, and the desktop is not used again.
    QTRY_COMPARE(manager.shown, QStringList{QUrl::fromLocalFile(text(iso() / "tl1.iso")).toString()});
    QCOMPARE(desktop.opened.size(), 1);

    controller.setCurrentIndex(1);  // no image: nothing
    controller.openFolder("image");
    connection.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");
    QCOMPARE(manager.shown.size(), 1);
    // Row 1 has no image, so neither the file manager nor the desktop is called.
    QCOMPARE(desktop.opened.size(), 1);
  }

  void onlySecureLinksAreOpened() {
    Launcher controller(package_->load(), "", "");
    Desktop desktop({"https", "http", "ftp", "file"});
    for (const char* link : {"http://example.com/news", "ftp://example.com/file", "file:///etc/passwd",
                                "not a link at all", "", "https://example.com/news?item=1"})
      controller.openLink(link);
    // Only the https link is opened. The http, ftp and file links, the text that is not a link,
    // and the empty string are all dropped.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl("https://example.com/news?item=1")});
  }

  void aBuiltGameIsRemovedUnlessItRuns() {
    package_->write_image(iso() / "tl1.iso", 0);
    package_->write_image(iso() / "tl2.iso", 1);
    package_->install(0, image_fixture::kVersion);
    package_->install(1, image_fixture::kVersion);
    Launcher controller(package_->load(), "", "");
    QVERIFY(settled(controller));
    QCOMPARE(row(controller, 0).gameState, int(Launcher::Ready));
    QSignalSpy messages(&controller, &Launcher::message);

    // Removing the program sends one message whose second value, false, marks it as not an error.
    controller.removeBuild(0);
    QVERIFY(!fs::exists(package_->root() / "varnok-tl1"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Tarnello removed. Build it again from its disc image to play."));
    QCOMPARE(messages[0][1].toBool(), false);
    QVERIFY(settled(controller));
    QCOMPARE(row(controller, 0).gameState, int(Launcher::NotBuilt));

    // The program is already gone, so a second removal fails, and the message has true as its
    // second value.
    controller.removeBuild(0);
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages[1][0].toString(), "Could not remove " + text(package_->root() / "varnok-tl1"));
    QCOMPARE(messages[1][1].toBool(), true);

    LockHolder running(user(), "GZXE02");
    // poll_running notices the helper's lock, which makes GZXE02 the running game.
    controller.poll_running();
    QCOMPARE(controller.runningId(), QString("GZXE02"));
    // The running game's program is kept, and indexes -1 and 2 name no row; none of the three
    // calls sends a message.
    for (int index : {1, -1, 2}) controller.removeBuild(index);
    QVERIFY(fs::exists(package_->root() / "varnok-tl2"));
    QCOMPARE(messages.count(), 2);

    // A source tree's programs belong to its build folders.
    const fs::path tree = root() / "tree";
    testing_support::write_text(tree / "games" / "tl1" / "game.toml",
                                "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
    const fs::path program = tree / "build" / "clang-cl" / "games" / "tl1" / "varnok-tl1";
    testing_support::write_text(program, "built");
    launcher::Home home;
    std::string error;
    QVERIFY(launcher::load_home(tree, {}, &home, &error));
    Launcher source_tree(std::move(home), "", "");
    QSignalSpy tree_messages(&source_tree, &Launcher::message);
    // A source tree's program in its build folder stays, and no message is sent.
    source_tree.removeBuild(0);
    QVERIFY(fs::exists(program));
    QCOMPARE(tree_messages.count(), 0);
  }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
