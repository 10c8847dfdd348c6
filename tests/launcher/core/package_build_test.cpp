// Building the sample package's game from the launcher with the real builder and
// compiler: a whole build, a failing one with its install log, and stops.
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "build_watch.h"
#include "launcher/core/launcher.h"

using launcher::Launcher;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

// This is the progress text from cancelBuild until the build ends; a compile or download that has
// started is not cut short.
constexpr const char* kStoppingText = "Stopping. A download or compile that has started finishes first.";

}  // namespace

// Each test gets a new temporary folder from init and builds with the real builder, which can take
// minutes.
class PackageBuildTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  fs::path root() const { return dir_->path().toStdString(); }
  fs::path image() const { return root() / "ISO" / "varnok-sample.iso"; }
  // The install log is named after the game's id, VSMP01.
  fs::path install_log() const { return root() / "user" / "logs" / "install-VSMP01.log"; }

  // A copy of the laid-out sample package, so that builds change nothing of the real one.
  std::unique_ptr<Launcher> open_package() {
    // Only sdk and ISO are copied, so each test starts with no user folder and no built program.
    const fs::path package = VARNOK_PACKAGE_DIR;
    fs::copy(package / "sdk", root() / "sdk", fs::copy_options::recursive);
    fs::copy(package / "ISO", root() / "ISO", fs::copy_options::recursive);
    launcher::Home home;
    std::string error;
    // Without a home the test cannot go on, so qFatal stops it with load_home's message.
    if (!launcher::load_home(root(), {}, &home, &error)) qFatal("%s", error.c_str());
    auto controller = std::make_unique<Launcher>(std::move(home), "", "");
    // The image scan finds the disc image in ISO.
    if (!QTest::qWaitFor([&] { return !row(*controller).image.isEmpty(); }, 60000)) qFatal("the scan found no disc image");
    return controller;
  }

  // Row 0 is copied out, and it is the sample package's game.
  static launcher::GameRow row(Launcher& controller) { return controller.games()->rows().at(0); }

  // The row with another disc image than the scan found, until the next scan.
  static void use_image(Launcher& controller, const QString& image) {
    // A running scan could set the row again, so the change waits until no check is running.
    QTRY_VERIFY(!controller.checking());
    launcher::GameRow changed = row(controller);
    changed.image = image;
    controller.games()->setRow(0, changed);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  void theSampleGameIsBuiltAndReady() {
    auto controller = open_package();
    QCOMPARE(row(*controller).image, text_of(image()));
    QCOMPARE(row(*controller).gameState, int(Launcher::NotBuilt));
    BuildWatch watch(controller.get());
    controller->build(0);
    // buildingId is set as soon as build returns, before the builder has produced anything.
    QCOMPARE(controller->buildingId(), QString("VSMP01"));
    QVERIFY(watch.wait_for_end());
    QCOMPARE(watch.text(), QString("Varnok Sample is ready to play."));
    QVERIFY(!watch.error());
    QVERIFY(fs::is_regular_file(root() / "varnok-sample"));

    // The builder's lines, in its order, in the log and, one after another, as the text.
    const QStringList log = controller->buildLog();
    QCOMPARE(log.value(0), "Reading " + text_of(image()));
    QCOMPARE(log.value(1), QString("Recompiling Varnok Sample"));
    QVERIFY2(log.value(2).startsWith("Compiling "), qPrintable(log.value(2)));
    QCOMPARE(log.value(log.size() - 2), QString("Linking"));
    QCOMPARE(log.last(), "Varnok Sample is ready: " + text_of(root() / "varnok-sample"));
    // The first text is "Getting ready", then each log line follows as the text, in the log's
    // order.
    QCOMPARE(watch.texts.mid(1, log.size()), log);
    QCOMPARE(watch.texts.first(), QString("Getting ready"));
    QCOMPARE(watch.texts.last(), QString());

    // Indeterminate until the compile starts, then the builder's fractions up to 1.
    QVERIFY(watch.progress.size() > 3);
    // Progress starts at -1 (indeterminate) and then goes to 0 when the compile starts.
    QCOMPARE(watch.progress.front(), -1.0);
    QCOMPARE(watch.progress.at(1), 0.0);
    // 1 is the builder's last fraction before the closing -1.
    QCOMPARE(watch.progress.at(watch.progress.size() - 2), 1.0);
    QCOMPARE(watch.progress.back(), -1.0);
    // Starting at i = 2 checks that every fraction after the 0 rises strictly, up to the 1.
    for (std::size_t i = 2; i + 1 < watch.progress.size(); ++i) QVERIFY(watch.progress[i] > watch.progress[i - 1]);

    QTRY_COMPARE(row(*controller).gameState, int(Launcher::Ready));  // the rescan that follows
    // A successful build writes no install log.
    QVERIFY(!fs::exists(install_log()));
  }

  void aFailedBuildKeepsItsOutputInTheInstallLog() {
    auto controller = open_package();
    // Appending a line that is not C++ to the copied game.cpp makes the compile fail.
    std::ofstream(root() / "sdk" / "games" / "sample" / "game.cpp", std::ios::app) << "\nthis does not compile\n";
    BuildWatch watch(controller.get());
    controller->build(0);
    QVERIFY(watch.wait_for_end());
    QVERIFY(watch.error());
    const QString prefix = "Could not build Varnok Sample: ";
    const QString note = "\n\nThe install's output is in " + text_of(install_log()) + ".";
    QVERIFY2(watch.text().startsWith(prefix + "compiling failed: "), qPrintable(watch.text()));
    QVERIFY2(watch.text().endsWith(note), qPrintable(watch.text()));
    // The builder's error is the part between the prefix and the note about the log.
    const QString error = watch.text().mid(prefix.size(), watch.text().size() - prefix.size() - note.size());
    QVERIFY(error.contains("game.cpp"));
    // The log file holds the build log's lines, a blank line, then the error and a newline.
    QCOMPARE(QString::fromStdString(read_file(install_log())), controller->buildLog().join('\n') + "\n\n" + error + "\n");

    // A later failure replaces the log; one whose log cannot be written loses only the note.
    const QString no_disc = text_of(root() / "sdk" / "package.toml");
    use_image(*controller, no_disc);
    controller->build(0);
    // wait_for_end is passed 2 here because this is the second build this watch sees end, and
    // watch.text(1) is that build's text.
    QVERIFY(watch.wait_for_end(2));
    QVERIFY2(watch.text(1).startsWith(prefix + no_disc + ": ") && watch.text(1).endsWith(note), qPrintable(watch.text(1)));
    // The log starts with this build's own lines, which shows that the earlier log was replaced.
    QVERIFY(QString::fromStdString(read_file(install_log())).startsWith("Reading " + no_disc + "\n\n" + no_disc));

    fs::remove_all(root() / "user" / "logs");
    // A file at user/logs makes the log impossible to write, so the message has no note and so no
    // blank line.
    std::ofstream(root() / "user" / "logs") << "a file where the folder belongs";
    use_image(*controller, no_disc);
    controller->build(0);
    QVERIFY(watch.wait_for_end(3));
    QVERIFY2(watch.text(2).startsWith(prefix + no_disc + ": ") && !watch.text(2).contains("\n\n"), qPrintable(watch.text(2)));
  }

  void aStopDuringTheCompileEndsQuietly() {
    auto controller = open_package();
    BuildWatch watch(controller.get());
    controller->build(0);
    // Progress leaves -1 only once compiling starts; a real compile may take up to five minutes to
    // get there.
    QTRY_VERIFY_WITH_TIMEOUT(controller->progress() >= 0, 300000);  // compiling
    const QStringList before = controller->buildLog();
    QVERIFY(!controller->stopping());
    // stopping turns true, and the text changes at once, before the build actually ends.
    controller->cancelBuild();
    QVERIFY(controller->stopping());
    QCOMPARE(controller->progressText(), QString(kStoppingText));
    QVERIFY(watch.wait_for_end());
    QCOMPARE(watch.text(), QString("Stopped building Varnok Sample."));
    QVERIFY(!watch.error());
    QVERIFY(!controller->stopping());
    QCOMPARE(watch.texts.mid(watch.texts.size() - 2), QStringList({kStoppingText, ""}));
    // The lines logged before the stop are still at the start of the log once the build has ended.
    QCOMPARE(controller->buildLog().mid(0, before.size()), before);  // kept after the end
    QVERIFY(!fs::exists(install_log()));
    // A stopped build leaves neither an install log nor a program.
    QVERIFY(!fs::exists(root() / "varnok-sample"));
  }

  void linesGoOnReachingTheLogAfterAStop() {
    auto controller = open_package();
    BuildWatch watch(controller.get());
    controller->build(0);
    controller->cancelBuild();  // before the builder's first line is applied
    QVERIFY(watch.wait_for_end());
    QCOMPARE(watch.text(), QString("Stopped building Varnok Sample."));
    // The builder's first line still reaches the log, though the stop came first.
    QCOMPARE(controller->buildLog().value(0), "Reading " + text_of(image()));
    // After the stop, the builder's lines are no longer shown as the text; only the stopping text
    // and the final empty text follow.
    QCOMPARE(watch.texts, QStringList({"Getting ready", kStoppingText, ""}));
  }
};

QTEST_GUILESS_MAIN(PackageBuildTest)
#include "package_build_test.moc"
