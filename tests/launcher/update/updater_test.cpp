// The Updater end to end: a temporary copy of the assembled package is the home, a
// real HTTPS server on 127.0.0.1 serves the release feed and a package archive made
// here, bsdtar unpacks it, and a small program stands in for the new launcher.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "launcher/core/home.h"
#include "launcher/core/launcher.h"
#include "launcher/update/updater.h"
#include "os/file_lock.h"
#include "support/temp_dir.h"
#include "support/tls_server.h"
#include "tree.h"

using launcher::Updater;
using launcher_testing::HttpResponse;

namespace {

namespace fs = std::filesystem;

// asset_json's URL for the default name, under the server's origin, is kAssetPath.
const QByteArray kFeedPath = "/repos/varnok/varnok/releases/latest";
const QByteArray kAssetPath = "/varnok/varnok/releases/download/v1.0.2/Varnok-1.0.5-linux-x64.zip";
// When this variable is set, main writes the program's working folder to the file it names and
// exits.
const char* kStartMark = "VARNOK_TEST_START_MARK";

// Warnings are part of what the Updater reports; the tests wait for them. The launcher's
// others (the check and the pictures of the sample's disc image) are only shown.
QStringList warnings;
// Keeps only warnings starting with "update" for the tests, and prints every message whatever its
// type.
void keep_warnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.startsWith("update")) warnings << text;
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

void write_file(const fs::path& path, const std::string& text) { testing_support::write_text(path, text); }

// The package's own entries, without what belongs to the user and this computer, and
// without its launcher unless asked (the tests put another program in its place).
void copy_package(const fs::path& to, bool with_launcher) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(VARNOK_PACKAGE_DIR)) {
    const fs::path name = entry.path().filename();
    if (name == "user" || name == "build" || name == "toolchain" || name == "update") continue;
    if (name == "Varnok" && !with_launcher) continue;
    // copy_symlinks copies links as links, not the files they point to.
    fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// What a test's release holds, and how its feed and download are served.
struct Release {
  QString tag = "v1.0.2";
  bool real_launcher = false;  // keeps the assembled package's own Varnok
  std::string package_version = "1.0.5";
  std::string answer = "Varnok Launcher 1.0.2 (Varnok 1.0.5)\n";
  // Runs on the built tree before zipping, so a test can plant a fault in the package.
  std::function<void(const fs::path& root)> change_tree;
  bool garbage = false;  // the archive is no zip at all

  // The zip bytes that make fills; the server sends them and the feed's digest is taken from them.
  QByteArray archive;
  // Builds the package tree one folder down, as releases ship it, and zips it.
  void make(const fs::path& work) {
    // The tree sits one folder below the archive's top, where find_package_root looks for it.
    const fs::path root = work / "Varnok-1.0.5";
    copy_package(root, real_launcher);
    QString manifest = QString::fromStdString(testing_support::read_text(root / "sdk/package.toml"));
    // Rewrites the version line; with package_version "1.0.6" it becomes version = "1.0.6", which
    // the "another version" row expects to be refused.
    manifest.replace(QRegularExpression("^version = .*$", QRegularExpression::MultilineOption),
                     QString::fromStdString("version = \"" + package_version + "\""));
    write_file(root / "sdk/package.toml", manifest.toStdString());
    // Unless the real launcher is kept, FAKE_LAUNCHER takes Varnok's place, and fake-answer.txt
    // beside it says what it does when run.
    if (!real_launcher) {
      fs::copy_file(FAKE_LAUNCHER, root / "Varnok", fs::copy_options::overwrite_existing);
      write_file(root / "fake-answer.txt", answer);
    }
    write_file(root / "private/README.txt", "what private is for");
    write_file(root / "CHANGELOG.md", "## 1.0.5\n- new\n");
    if (change_tree) change_tree(root);
    QProcess tar;
    tar.setProcessChannelMode(QProcess::ForwardedChannels);
    // -a picks the archive format from the .zip suffix.
    tar.start("/usr/bin/bsdtar", {"-a", "-cf", QString::fromStdString((work / "asset.zip").string()), "-C",
                                  QString::fromStdString(work.string()), "Varnok-1.0.5"});
    // On failure QVERIFY returns from make, so archive stays empty.
    QVERIFY(tar.waitForFinished(60000) && tar.exitCode() == 0);
    archive = QByteArray::fromStdString(testing_support::read_text(work / "asset.zip"));
    // The size stays the same but every byte changes; the digest in the feed is computed
    // afterwards, so it matches while unpacking fails.
    if (garbage) archive = QByteArray(archive.size(), 'z');
  }
  QString sha256() const { return QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex(); }
};

// The feed always lists a Windows asset with a digest of 64 'a's, plus the given asset if there is
// one. %3 splices extra fields in before the assets. With an empty asset_json only the Windows
// asset is listed, which is the row "no package for this platform".
QByteArray feed_json(const QString& origin, const QString& asset_json, const QString& tag = "v1.0.2",
                     const QString& extra = "") {
  const QString prefix = origin + "varnok/varnok/releases/";
  return QStringLiteral(R"({"tag_name": "%1", "html_url": "%2tag/%1", "draft": false, %3 "assets": [
      {"name": "Varnok-1.0.5-windows-x64.zip", "browser_download_url": "%2download/v1.0.2/Varnok-1.0.5-windows-x64.zip",
       "size": 5, "digest": "sha256:%4"}%5]})")
      .arg(tag, prefix, extra, QString(64, 'a'), asset_json.isEmpty() ? QString() : ", " + asset_json)
      .toUtf8();
}

// The size is passed through its own arg call, so it is written as a number; the default name
// yields the URL at kAssetPath.
QString asset_json(const QString& origin, qint64 size, const QString& sha256,
                   const QString& name = "Varnok-1.0.5-linux-x64.zip") {
  return QStringLiteral(R"({"name": "%1", "browser_download_url": "%2varnok/varnok/releases/download/v1.0.2/%1",
                            "size": %3, "digest": "sha256:%4"})")
      .arg(name, origin)
      .arg(size)
      .arg(sha256);
}

HttpResponse ok(const QByteArray& body) {
  HttpResponse r;
  r.body = body;
  return r;
}

// A temporary copy of the assembled package with the user's things in it, and the
// controller and Updater over it. The package's launcher is this test program, so
// that the Updater may install.
struct Home {
  QTemporaryDir dir;
  // The home is a Varnok folder inside the temporary directory; installsAndRestarts compares the
  // started program's working folder with this path.
  fs::path home = fs::path(dir.path().toStdString()) / "Varnok";
  std::unique_ptr<launcher::Launcher> controller;
  std::unique_ptr<Updater> updater;
  std::unique_ptr<QSignalSpy> scans;  // the launcher's checkingChanged

  // With own_launcher, Varnok is a link to this test program, and the tests expect the Updater to
  // allow installing; a plain file instead only lets it show the page.
  explicit Home(bool own_launcher = true) {
    copy_package(home, false);
    if (own_launcher) {
      fs::create_symlink(QCoreApplication::applicationFilePath().toStdString(), home / "Varnok");
    } else {
      write_file(home / "Varnok", "some other program");
    }
    // User data in each kept folder, so the tests can show an update leaves it alone.
    write_file(home / "user/settings.toml", "volume = 3\n");
    write_file(home / "user/cards/VSMP01/mine.bin", "card");
    write_file(home / "build/VSMP01/game.o", "object");
    write_file(home / "toolchain/bin/cc", "compiler");
    write_file(home / "ISO/TL1.iso", "the user's disc image");
    write_file(home / "private/TL2.iso", "the user's other disc image");
  }
  ~Home() { stop(); }
  // The spy is made right after the controller, so settle counts every checkingChanged from the
  // start.
  void start() {
    launcher::Home record;
    std::string error;
    QVERIFY2(launcher::load_home(home, {}, &record, &error), error.c_str());
    controller = std::make_unique<launcher::Launcher>(record, QString(),
                                                      QString::fromStdString((home / "user/launcher.toml").string()));
    scans = std::make_unique<QSignalSpy>(controller.get(), &launcher::Launcher::checkingChanged);
    updater = std::make_unique<Updater>();
  }
  // The launcher scans the sample's disc image, checks it and makes its pictures (which
  // writes the art folder), then scans again: a test that compares the whole home waits
  // for that first.
  void settle() {
    QVERIFY2(QTest::qWaitFor(
                 [&] { return scans->size() >= 3 && !controller->checking() && controller->verifyingId().isEmpty(); },
                 30000),
             "the launcher did not finish its work on the disc image");
  }
  // The spy goes first since it watches the controller, and the controller goes last.
  void stop() {
    scans.reset();
    updater.reset();
    controller.reset();
  }
  std::map<std::string, std::string> files() const { return update_testing::snapshot(home); }
  std::string text(const char* name) const { return testing_support::read_text(home / name); }
};

}  // namespace

class UpdaterTest : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase after the certificate is trusted and deleted in cleanupTestCase; init
  // resets its handlers and records before each test.
  launcher_testing::TlsServer* server_ = nullptr;
  QString origin() const { return server_->origin(); }

  QByteArray plain_archive_;  // of a release as Release makes it by default, made once
  // Serves `release` with a feed that describes it truly.
  void serve(Release& release) {
    const Release plain;
    const bool is_plain = !release.change_tree && !release.garbage && !release.real_launcher &&
                          release.answer == plain.answer && release.package_version == plain.package_version;
    if (is_plain && !plain_archive_.isEmpty()) {
      release.archive = plain_archive_;
    } else {
      QTemporaryDir work;
      release.make(fs::path(work.path().toStdString()));
      if (is_plain) plain_archive_ = release.archive;
    }
    server_->serve(kFeedPath,
                   ok(feed_json(origin(), asset_json(origin(), release.archive.size(), release.sha256()), release.tag)));
    server_->serve(kAssetPath, ok(release.archive));
  }
  // Checks the feed and waits for the offer.
  bool offered(Home& h, const QString& name = "Varnok 1.0.5") {
    h.updater->check();
    // Polls name(), since the offer is known only once the reply has been handled; gives up after
    // 15 seconds.
    return QTest::qWaitFor([&] { return h.updater->name() == name; }, 15000);
  }
  // Checks the feed and waits until the reply was handled, whatever it said.
  bool checked(Home& h) {
    const auto before = warnings.size();
    QSignalSpy spy(h.updater.get(), &Updater::changed);
    h.updater->check();
    // A refused feed can leave the offer as it was without a changed signal, so a new update
    // warning also counts as handled.
    return QTest::qWaitFor([&] { return spy.size() > 0 || warnings.size() > before; }, 15000);
  }

 private slots:
  // Messages pass through keep_warnings from the start, and trust is set before any connection.
  // The origin variable needs the port, so it is set once the server listens.
  void initTestCase() {
    qInstallMessageHandler(keep_warnings);
    QVERIFY(launcher_testing::trust_test_certificate());
    server_ = new launcher_testing::TlsServer;
    QVERIFY(server_->listening());
    qputenv("VARNOK_RELEASE_ORIGIN", origin().toUtf8());
  }
  void cleanupTestCase() { delete server_; }
  // With no handlers left, an unserved path gets 404.
  void init() {
    server_->clear();
    server_->forget_requests();
  }

  void offersWhatTheFeedDescribes() {
    Home h;
    h.start();
    const QString prefix = origin() + "varnok/varnok/releases/";
    struct Case {
      const char* what;
      QByteArray feed;
      QString name;
      bool can_install;
      int size_mb;
    };
    // size_mb counts whole megabytes of 1,000,000 bytes, rounded up: 1,000,001 bytes gives 2 and
    // 1,000,000 gives 1.
    const Case cases[] = {
        {"a newer package", feed_json(origin(), asset_json(origin(), 1000001, QString(64, 'b'))), "Varnok 1.0.5",
         true, 2},
        {"only a newer launcher",
         feed_json(origin(), asset_json(origin(), 1000000, QString(64, 'b'), "Varnok-1.0.4-linux-x64.zip")),
         "Varnok Launcher 1.0.2", true, 1},
        {"no package for this platform", feed_json(origin(), {}), "Varnok Launcher 1.0.2", false, 0},
        {"a download elsewhere",
         feed_json(origin(), asset_json("https://elsewhere.example/", 1, QString(64, 'b'))), "Varnok 1.0.5", false, 0},
        {"no digest", feed_json(origin(), asset_json(origin(), 1, "")), "Varnok 1.0.5", false, 0},
        {"an older launcher", feed_json(origin(), asset_json(origin(), 1, QString(64, 'b')), "v1.0.0"), "", false, 1},
    };
    for (const Case& c : cases) {
      server_->serve(kFeedPath, ok(c.feed));
      QVERIFY2(checked(h), c.what);
      QVERIFY2(h.updater->name() == c.name, c.what);
      QVERIFY2(h.updater->page() == (c.name.isEmpty() ? QString() : prefix + "tag/v1.0.2"), c.what);
      QVERIFY2(h.updater->canInstall() == c.can_install, c.what);
      QVERIFY2(h.updater->sizeMB() == c.size_mb, c.what);
    }
    // The first recorded feed request shows the headers the Updater sends.
    const auto request = server_->requests(kFeedPath).value(0);
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Varnok-Launcher/1.0.1"));
    QCOMPARE(request.headers.value("accept"), QByteArray("application/vnd.github+json"));

    // Feeds that are no published release leave the last offer as it was.
    server_->serve(kFeedPath, ok(feed_json(origin(), asset_json(origin(), 1, QString(64, 'b')))));
    QVERIFY(offered(h));
    // A draft, a prerelease, a tag with a suffix, a page outside the release prefix, a reply that
    // isn't JSON, and a feed padded with 1,048,576 characters.
    const QByteArray refused[] = {
        feed_json(origin(), {}, "v1.0.3", R"("draft": true,)"),
        feed_json(origin(), {}, "v1.0.3", R"("prerelease": true,)"),
        feed_json(origin(), {}, "v1.0.3-beta"),
        feed_json(origin(), {}).replace(prefix.toUtf8() + "tag", "https://elsewhere.example/tag"),
        "<html>rate limited</html>",
        feed_json(origin(), {}, "v1.0.3", "\"pad\": \"" + QString(1048576, 'x') + "\","),
    };
    for (const QByteArray& feed : refused) {
      server_->serve(kFeedPath, ok(feed));
      QVERIFY(checked(h));
      QCOMPARE(h.updater->name(), QString("Varnok 1.0.5"));
      QVERIFY(warnings.last().startsWith("update check: "));
    }

    // The offer follows the news setting.
    h.controller->prefs().news_enabled = false;
    QCOMPARE(h.updater->name(), QString());
    QCOMPARE(h.updater->page(), QString());
    QVERIFY(!h.updater->canInstall());
    h.controller->prefs().news_enabled = true;
    QCOMPARE(h.updater->name(), QString("Varnok 1.0.5"));

    // Only the home's own launcher installs; another one only shows the page.
    server_->serve(kFeedPath, ok(feed_json(origin(), asset_json(origin(), 1, QString(64, 'b')))));
    // The first home is stopped before the other starts, and the other's Updater then checks the
    // same feed.
    Home other(false);
    h.stop();
    other.start();
    QVERIFY(offered(other));
    QVERIFY(!other.updater->canInstall());
    QCOMPARE(other.updater->page(), prefix + "tag/v1.0.2");
  }

  // The new package's launcher is the real one, as the build lays it out.
  void installsAndRestarts() {
    Release release;
    release.real_launcher = true;
    release.tag = "v1.0.1";  // what that launcher says it is
    serve(release);
    Home h;
    h.start();
    h.settle();
    QVERIFY(offered(h));
    QCOMPARE(h.updater->page(), origin() + "varnok/varnok/releases/tag/v1.0.1");
    // The size rounds up to whole megabytes; for example, 2,500,000 bytes gives 3.
    QCOMPARE(h.updater->sizeMB(), int((release.archive.size() + 999999) / 1000000));
    QVERIFY(h.updater->rebuilds());
    const auto before = h.files();
    QSignalSpy quit(h.controller.get(), &launcher::Launcher::quitRequested);
    QSignalSpy messages(h.controller.get(), &launcher::Launcher::message);

    // install returns with the download under way; quitRequested comes once the exchange is done,
    // which is awaited for up to 30 seconds.
    h.updater->install();
    QCOMPARE(h.updater->state(), int(Updater::Downloading));
    QTRY_COMPARE_WITH_TIMEOUT(quit.size(), 1, 30000);
    QCOMPARE(h.updater->state(), int(Updater::Installing));
    QCOMPARE(h.updater->progress(), 1.0);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).value(0).toString()));
    const auto download = server_->requests(kAssetPath).value(0);
    QCOMPARE(download.headers.value("user-agent"), QByteArray("Varnok-Launcher/1.0.1"));
    QCOMPARE(download.headers.value("accept"), QByteArray("application/octet-stream"));

    // The package is the new one; what belongs to the user and this computer is untouched.
    QCOMPARE(h.text("Varnok"), testing_support::read_text(fs::path(VARNOK_PACKAGE_DIR) / "Varnok"));
    QVERIFY(h.text("sdk/package.toml").find("version = \"1.0.5\"") != std::string::npos);
    QCOMPARE(h.text("private/README.txt"), std::string("what private is for"));
    // The two versions before the update, one per line; the next start reads them to choose its
    // message, as reportsAFinishedUpdate shows.
    QCOMPARE(h.text("update/updated-from.txt"), std::string("1.0.1\n1.0.4\n"));
    // The replaced Varnok, the link to this program, is kept as a link in old.
    QVERIFY(fs::is_symlink(h.home / "update/old/Varnok"));
    const auto after = h.files();
    // Every entry under the kept folders, and the user's two images, must have the same bytes and
    // mode as before.
    for (const auto& [name, what] : before) {
      for (const char* kept : {"user", "build", "toolchain", "ISO/TL1.iso", "private/TL2.iso"}) {
        if (name.rfind(kept, 0) == 0) QVERIFY2(after.count(name) && after.at(name) == what, name.c_str());
      }
    }
    h.updater->cancel();  // too late: the exchange is done
    QCOMPARE(h.updater->state(), int(Updater::Installing));

    // After the event loop, the launcher now at the program's path is started in the home.
    const fs::path mark = fs::path(h.dir.path().toStdString()) / "started-in";
    // The started program inherits the variable, finds it in main, writes its working folder and
    // exits; unsetting it right after keeps later children from doing the same.
    qputenv(kStartMark, QByteArray::fromStdString(mark.string()));
    h.updater->startNewLauncher();
    qunsetenv(kStartMark);
    // Waits for the file to have content, since the child may have created it before writing.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(mark) && fs::file_size(mark) > 0, 15000);
    QCOMPARE(fs::path(testing_support::read_text(mark)), h.home);

    // The next start says what was updated, and soon cleans up.
    h.stop();
    h.start();
    QSignalSpy next(h.controller.get(), &launcher::Launcher::message);
    QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, 5000);
    QCOMPARE(next[0][0].toString(), QString("Varnok is updated to 1.0.5. Choose Update on each game you installed, "
                                            "to build it for this version."));
    // Failure messages carry true here instead (see failsAndLeavesTheHomeAsItWas).
    QCOMPARE(next[0][1].toBool(), false);
    // The update folder goes some time after start, so the test polls for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(h.home / "update"), 15000);
  }

  void reportsAFinishedUpdate_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("message");
    QTest::newRow("same package") << "1.0.4" << "The launcher is updated to 1.0.1.";
    QTest::newRow("newer package") << "1.0.3"
                                   << "Varnok is updated to 1.0.4. Choose Update on each game you installed, to "
                                      "build it for this version.";
  }
  void reportsAFinishedUpdate() {
    QFETCH(QString, before);
    QFETCH(QString, message);
    Home h;
    // The row's version becomes the second line. With 1.0.4 only the launcher is named, and with
    // 1.0.3 the package message appears. The update folder is still there when the message comes
    // and is gone later.
    write_file(h.home / "update/updated-from.txt", "1.0.1\n" + before.toStdString() + "\n");
    write_file(h.home / "update/old/Varnok", "the launcher before");
    h.start();
    QSignalSpy messages(h.controller.get(), &launcher::Launcher::message);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
    QCOMPARE(messages[0][0].toString(), message);
    QVERIFY(fs::exists(h.home / "update"));
    QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(h.home / "update"), 15000);
  }

  void failsAndLeavesTheHomeAsItWas_data() {
    QTest::addColumn<int>("row");
    // Rows are indexes into failures(), named after each entry's what.
    for (int i = 0; i < int(failures().size()); ++i) QTest::newRow(failures()[i].what) << i;
  }
  // Each row may change the release, its serving or the home. It expects one message starting with
  // the row's text, a true second argument, the Updater back in Idle, and the home byte for byte
  // as before.
  void failsAndLeavesTheHomeAsItWas() {
    QFETCH(int, row);
    const Failure& f = failures()[row];
    Release release;
    if (f.change_release) f.change_release(release);
    serve(release);
    if (f.change_serving) f.change_serving(*server_, release, origin());
    Home h;
    if (f.change_home) f.change_home(h.home);
    h.start();
    h.settle();
    QVERIFY(offered(h));
    const auto before = h.files();
    QSignalSpy messages(h.controller.get(), &launcher::Launcher::message);
    h.updater->install();
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 30000);
    const QString text = messages[0][0].toString();
    QVERIFY2(text.startsWith("Could not update to Varnok 1.0.5: " + f.text(h.home)), qPrintable(text));
    QVERIFY(messages[0][1].toBool());
    QCOMPARE(h.updater->state(), int(Updater::Idle));
    QVERIFY(h.files() == before);
  }

  void cancelsBeforeTheExchange_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("downloading") << int(Updater::Downloading);
    QTest::newRow("unpacking and testing") << int(Updater::Unpacking);
  }
  // For Unpacking, the fake launcher writes fake-started and hangs, which shows testing of the
  // unpacked package has begun. For Downloading, the server stops after 1000 bytes, so progress is
  // above zero while the download stays open. In both cases cancel must return to Idle at once,
  // with no message and nothing changed.
  void cancelsBeforeTheExchange() {
    QFETCH(int, state);
    Release release;
    if (state == Updater::Unpacking) release.answer = "hang";
    serve(release);
    if (state == Updater::Downloading) {
      HttpResponse stalled = ok(release.archive);
      stalled.stall_after = 1000;
      server_->serve(kAssetPath, stalled);
    }
    Home h;
    h.start();
    h.settle();
    QVERIFY(offered(h));
    const auto before = h.files();
    QSignalSpy messages(h.controller.get(), &launcher::Launcher::message);
    h.updater->install();
    if (state == Updater::Downloading) {
      QTRY_VERIFY_WITH_TIMEOUT(h.updater->progress() > 0, 15000);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(fs::exists(h.home / "update/new/Varnok-1.0.5/fake-started"), 15000);
    }
    QCOMPARE(h.updater->state(), state);
    h.updater->cancel();
    QCOMPARE(h.updater->state(), int(Updater::Idle));
    QVERIFY(h.files() == before);
    QVERIFY(messages.isEmpty());
  }

  void waitsForTheGameToEnd_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("installs when it ends") << "install";
    QTest::newRow("cancel while waiting") << "cancel";
    QTest::newRow("the exchange fails") << "fail";
  }
  void waitsForTheGameToEnd() {
    QFETCH(QString, then);
    Release release;
    serve(release);
    Home h;
    h.start();
    h.settle();
    QVERIFY(offered(h));
    const auto before = h.files();
    os::FileLock game;
    // Holding the game's lock file makes the controller see VSMP01 as running.
    QCOMPARE(game.try_lock(h.home / "user/.lock-VSMP01"), os::FileLock::Result::Taken);
    h.controller->poll_running();
    QCOMPARE(h.controller->runningId(), QString("VSMP01"));
    // Leaves out the lock file and the update folder, which exist only because of the game and the
    // staged download.
    auto files = [&] {
      auto now = h.files();
      now.erase("user/.lock-VSMP01");
      std::erase_if(now, [](const auto& e) { return e.first.rfind("update", 0) == 0; });
      return now;
    };
    QSignalSpy quit(h.controller.get(), &launcher::Launcher::quitRequested);
    QSignalSpy messages(h.controller.get(), &launcher::Launcher::message);

    h.updater->install();
    // With a game running, the Updater must stop at Waiting before touching the home.
    QTRY_COMPARE_WITH_TIMEOUT(h.updater->state(), int(Updater::Waiting), 30000);
    QVERIFY(files() == before);
    if (then == "cancel") {
      h.updater->cancel();
      QCOMPARE(h.updater->state(), int(Updater::Idle));
      QVERIFY(!fs::exists(h.home / "update"));
    }
    // A file at update/old makes the exchange fail with a could-not-move error when it runs.
    if (then == "fail") write_file(h.home / "update/old", "a file where the old files must go");
    // Once the game has ended, a pending install runs at once: quit is requested, and the new
    // package's fake-answer.txt appears in the home.
    game.release();
    h.controller->poll_running();
    h.controller->poll_running();  // a game has ended when two probes find no lock
    QCOMPARE(h.controller->runningId(), QString());
    if (then == "install") {
      QCOMPARE(quit.size(), 1);
      QCOMPARE(h.updater->state(), int(Updater::Installing));
      QCOMPARE(h.text("fake-answer.txt"), release.answer);
    } else {
      QCOMPARE(quit.size(), 0);
      QCOMPARE(h.updater->state(), int(Updater::Idle));
      QVERIFY(files() == before);
    }
    if (then == "fail") {
      QCOMPARE(messages.size(), 1);
      QVERIFY(messages[0][0].toString().contains(": could not move "));
    }
  }

  // The fake launcher hangs, so within 45 seconds the Updater must give up on it, report it, and
  // leave the home as before.
  void killsALauncherThatNeverAnswers() {
    Release release;
    release.answer = "hang";
    serve(release);
    Home h;
    h.start();
    h.settle();
    QVERIFY(offered(h));
    const auto before = h.files();
    QSignalSpy messages(h.controller.get(), &launcher::Launcher::message);
    h.updater->install();
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 45000);
    QCOMPARE(messages[0][0].toString(),
             QString("Could not update to Varnok 1.0.5: the new launcher doesn't start on this computer"));
    QCOMPARE(h.updater->state(), int(Updater::Idle));
    QVERIFY(h.files() == before);
  }

 private:
  // text gives the start of the expected reason from the home path. The optional hooks change the
  // release before it is made, its serving afterwards, or the home before start.
  struct Failure {
    const char* what;
    std::function<QString(const fs::path& home)> text;  // the reason the message gives, or its start
    std::function<void(Release&)> change_release = {};
    std::function<void(launcher_testing::TlsServer&, const Release&, const QString& origin)> change_serving = {};
    std::function<void(const fs::path& home)> change_home = {};
  };
  // For reasons that don't depend on the home path.
  static auto says(const char* text) {
    return [text](const fs::path&) { return QString(text); };
  }
  static const std::vector<Failure>& failures() {
    // A function-local static, so the _data function and the test body index the same vector.
    static const std::vector<Failure> table = {
        {"wrong digest", says("the download isn't the package GitHub has (its SHA-256 is different). Try again."),
         {},
         [](launcher_testing::TlsServer& s, const Release& r, const QString& origin) {
           // A digest of 64 'c's in place of the archive's own.
           s.serve(kFeedPath, ok(feed_json(origin, asset_json(origin, r.archive.size(), QString(64, 'c')))));
         }},
        {"short download", says("the download ended early. Try again."), {},
         [](launcher_testing::TlsServer& s, const Release& r, const QString&) {
           // The response is complete by its own Content-Length but 100 bytes short of the size in
           // the feed.
           s.serve(kAssetPath, ok(r.archive.left(r.archive.size() - 100)));
         }},
        {"oversized download", says("the download is bigger than GitHub says it is"), {},
         [](launcher_testing::TlsServer& s, const Release& r, const QString&) {
           // 100,000 bytes more than the size the feed states.
           s.serve(kAssetPath, ok(r.archive + QByteArray(100000, 'x')));
         }},
        {"connection lost", says(""), {},
         [](launcher_testing::TlsServer& s, const Release& r, const QString&) {
           // Announces the full size but sends half and closes, so the body ends early; the reason
           // depends on the network layer, so says("") checks only the prefix.
           HttpResponse cut = ok(r.archive.left(r.archive.size() / 2));
           cut.content_length = r.archive.size();
           s.serve(kAssetPath, cut);
         }},
        {"server error", says(""), {},
         [](launcher_testing::TlsServer& s, const Release&, const QString&) {
           HttpResponse error;
           // A 500 with an empty body; only the message's prefix is checked.
           error.status = 500;
           s.serve(kAssetPath, error);
         }},
        {"not a zip", says("could not unpack the package: "), [](Release& r) { r.garbage = true; }},
        {"a symbolic link", says("the package holds a symbolic link, "),
         [](Release& r) { r.change_tree = [](const fs::path& root) { fs::create_symlink("/etc", root / "sdk/etc"); }; }},
        {"no package", says("the download isn't an Varnok package"),
         [](Release& r) { r.change_tree = [](const fs::path& root) { fs::remove(root / "sdk/package.toml"); }; }},
        {"another version", says("the package is Varnok 1.0.6, not 1.0.5"),
         [](Release& r) { r.package_version = "1.0.6"; }},
        {"a launcher of another version", says("the new launcher doesn't start on this computer"),
         [](Release& r) { r.answer = "Varnok Launcher 1.0.20 (Varnok 1.0.5)\n"; }},
        {"a launcher that fails", says("the new launcher doesn't start on this computer"),
         [](Release& r) { r.answer = "exit 3"; }},
        {"an unfinished update",
         [](const fs::path& home) {
           // The reason contains the home path, so this row builds it from the home instead of
           // using says.
           return "an earlier update that didn't finish left Varnok's old files in " +
                  QString::fromStdString((home / "update" / "old").string());
         },
         {}, {}, [](const fs::path& home) { write_file(home / "update/old/sdk/a.h", "the only copy"); }},
    };
    return table;
  }
};

int main(int argc, char** argv) {
  // Started by the Updater as "the new launcher" after an update: say where, and end.
  if (const char* mark = std::getenv(kStartMark)) {
    std::ofstream(mark) << fs::current_path().string();
    return 0;
  }
  QCoreApplication app(argc, argv);
  UpdaterTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "updater_test.moc"
