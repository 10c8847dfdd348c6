// The Varnok program in the package folder, run as a user runs it.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {

// The result of one child run. code stays -1 for a crash or a timeout, and ms stays 0 when the run
// timed out.
struct Run {
  int code = -1;
  QString out, err;
  qint64 ms = 0;
};

// Starts the program in its own folder with the given environment and waits up to 60 seconds. On a
// timeout it kills the child and returns the default Run with no output, so every check on code
// then fails.
Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  // The working directory is the program's folder, as when a user opens it from there.
  process.setWorkingDirectory(QFileInfo(program).absolutePath());
  QElapsedTimer clock;
  clock.start();
  process.start(program, arguments);
  Run result;
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.ms = clock.elapsed();
  // A crash counts as -1, so it never passes as exit code 0.
  result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

// QT_QPA_PLATFORM=offscreen lets Qt open windows without a display. VARNOK_LAUNCHER is removed so
// the child never inherits the mark that the program itself must set.
QProcessEnvironment offscreen() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.remove("VARNOK_LAUNCHER");
  return environment;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString user() const { return dir_.filePath("user"); }

 private slots:
  // With no platform or display variables, a run can only succeed if --version answers before any
  // window or GUI application is made. An unusable --home must not stop it either.
  void versionNeedsNoWindowNorDisplay() {
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove("QT_QPA_PLATFORM");
    bare.remove("DISPLAY");
    bare.remove("WAYLAND_DISPLAY");
    for (const QStringList& arguments : {QStringList{"--version"}, QStringList{"--home", "/nowhere", "--version"}}) {
      const Run answer = run(VARNOK_PROGRAM, arguments, bare);
      QCOMPARE(answer.code, 0);
      QCOMPARE(answer.out, QString("Varnok Launcher 1.0.1 (Varnok 1.0.4)\n"));
    }
    // The WITH_DOCUMENT program reports "application made" on stderr when it creates its
    // application, so the absence of that text shows that --version made none.
    const Run probe = run(WITH_DOCUMENT, {"--smoke-test", "--version"}, bare);
    QCOMPARE(probe.code, 0);
    QVERIFY2(!probe.err.contains("application made"), qPrintable(probe.err));
  }

  void helpComesFromTheOptionParser() {
    const Run help = run(VARNOK_PROGRAM, {"-h"}, offscreen());
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.contains("The Varnok launcher"));
    QVERIFY(help.out.contains("--screenshot-ui <file>"));
    QVERIFY(help.out.contains("Disc images to add (dropped on Varnok)."));
  }

  // The smoke test must load the window and leave the user folder without launcher.toml, so a test
  // run stores no window size.
  void smokeTestLoadsTheWindowAndKeepsNoWindowSize() {
    const Run smoke = run(VARNOK_PROGRAM, {"--smoke-test", "--user-dir", user()}, offscreen());
    QVERIFY2(smoke.code == 0, qPrintable(smoke.err));
    QVERIFY(QFileInfo(user()).isDir());
    QVERIFY(!QFileInfo::exists(dir_.filePath("user/launcher.toml")));

    const QString picture = dir_.filePath("smoke.png");  // the smoke test wins over a picture
    const Run both = run(VARNOK_PROGRAM, {"--screenshot-ui", picture, "--smoke-test", "--user-dir", user()}, offscreen());
    QCOMPARE(both.code, 0);
    // When --smoke-test is given together with --screenshot-ui, nothing is printed and no picture
    // is written.
    QCOMPARE(both.out, QString());
    QVERIFY(!QFileInfo::exists(picture));
  }

  void screenshotSavesThePictureOfTheWindow() {
    const QString picture = dir_.filePath("out.png");
    const Run shot = run(VARNOK_PROGRAM, {"--screenshot-ui", picture, "--user-dir", user()}, offscreen());
    QVERIFY2(shot.code == 0, qPrintable(shot.err));
    QCOMPARE(shot.out, "saved " + picture + "\n");
    const QImage image(picture);
    // 1280x760 is the window's first size, since this user folder has no stored size.
    QCOMPARE(image.size(), QSize(1280, 760));
    QVERIFY(!QFileInfo::exists(dir_.filePath("user/launcher.toml")));

    // Saving into a folder that does not exist gives exit code 1 and a "could not save" line
    // instead of a crash.
    const Run unsaved = run(VARNOK_PROGRAM, {"--screenshot-ui", dir_.filePath("no/such/folder/out.png"), "--user-dir", user()},
                            offscreen());
    QCOMPARE(unsaved.code, 1);
    QVERIFY(unsaved.out.startsWith("could not save "));
  }

  void aWindowThatDoesNotLoadEndsTheRunWithItsErrors() {
    QProcessEnvironment environment = offscreen();
    environment.insert("VARNOK_TEST_DOCUMENT", BROKEN_DOCUMENT);
    // With or without a test flag: nothing may wait for someone to click a dialog away.
    for (const QStringList& flags : {QStringList{"--smoke-test"}, QStringList{"--screenshot-ui", dir_.filePath("x.png")},
                                     QStringList{}}) {
      const Run failed = run(WITH_DOCUMENT, flags + QStringList{"--user-dir", user()}, environment);
      QCOMPARE(failed.code, 1);
      QVERIFY2(failed.err.contains("Varnok's window could not be loaded.\n\n"), qPrintable(failed.err));
      QVERIFY2(failed.err.contains("broken.qml"), qPrintable(failed.err));
      // Each run must end within 10 seconds, which a modal error dialog waiting for a click would
      // not.
      QVERIFY2(failed.ms < 10000, qPrintable(QString::number(failed.ms)));
    }
  }

  // A QML warning alone is enough to make the smoke test exit with 1, and the warning text names
  // the missing property.
  void aQmlWarningFailsTheSmokeTest() {
    QProcessEnvironment environment = offscreen();
    environment.insert("VARNOK_TEST_DOCUMENT", WARNING_DOCUMENT);
    const Run warned = run(WITH_DOCUMENT, {"--smoke-test", "--user-dir", user()}, environment);
    QCOMPARE(warned.code, 1);
    QVERIFY2(warned.err.contains("missingValue"), qPrintable(warned.err));
  }

  // offscreen() removes VARNOK_LAUNCHER, so "=1" at the moment the application is made shows that
  // the program set it before creating the application.
  void theEnvironmentIsMarkedBeforeTheApplicationExists() {
    const Run marked = run(WITH_DOCUMENT, {"--smoke-test", "--user-dir", user()}, offscreen());
    QCOMPARE(marked.code, 0);
    QVERIFY2(marked.err.contains("application made with VARNOK_LAUNCHER=1\n"), qPrintable(marked.err));
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
