// Playing from the Varnok program as a user does: the sample game, built by varnok-cli,
// started with --play once the first scan has found it ready; and a launcher that
// closes when its game has started, keeping its window size, while the game runs on.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/images.h"
#include "launcher/core/fake_game_files.h"

namespace fs = std::filesystem;
using namespace fake_game;

namespace {

constexpr int kRunMs = 300000;

struct Run {
  int code = -1;
  QString out, err;
};

Run run(const fs::path& program, const QStringList& arguments, const fs::path& folder) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.remove("VARNOK_LAUNCHER");
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  process.start(QString::fromStdString(program.string()), arguments);
  Run result;
  if (!process.waitForFinished(kRunMs)) {
    process.kill();
    process.waitForFinished();
  }
  result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

// Waits for every process this one has adopted from a closed launcher; false when one
// is still running after a minute.
bool wait_for_adopted() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
    if (pid < 0 && errno == ECHILD) return true;
    if (pid == 0 && std::chrono::steady_clock::now() > end) return false;
    if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// launcher.toml as the test writes it: the launcher closes once its game has started.
const char kCloseOnLaunch[] = "[launcher]\non_launch = \"close\"\n";

// Whether launcher.toml holds the window's size (its first size) again.
bool keeps_window_size(const fs::path& prefs) {
  const std::string text = read_text(prefs);
  return text.find("\nwindow_width = 1280\n") != std::string::npos &&
         text.find("\nwindow_height = 760\n") != std::string::npos;
}

}  // namespace

class PlayProgramTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  fs::path root() const { return dir_.path().toStdString(); }

 private slots:
  // The test stands in for the system, which adopts the game host of a launcher that
  // has closed.
  void initTestCase() { QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

  void theSampleGameStartsFromTheCommandLineOnceReady() {
    const fs::path package = root() / "Varnok";
    fs::create_directories(package);
    for (const char* part : {"varnok-cli", "Varnok", "varnok-game-host", "sdk", "ISO", "private"})
      fs::copy(fs::path(VARNOK_PACKAGE_DIR) / part, package / part, fs::copy_options::recursive);
    const Run build = run(package / "varnok-cli", {"--jobs", "3"}, package);
    QVERIFY2(build.code == 0, qPrintable(build.out + build.err));
    write_text(package / "user" / "launcher.toml", kCloseOnLaunch);

    const Run launcher = run(package / "Varnok", {"--play"}, package);
    QVERIFY2(launcher.code == 0, qPrintable(launcher.err));
    // The window's size, kept at the end although quitting closed the window first.
    QVERIFY(keeps_window_size(package / "user" / "launcher.toml"));
    QVERIFY(wait_for_adopted());
    const std::string log = read_text(package / "user" / "logs" / "VSMP01.log");
    QVERIFY2(log.find("\nVarnok sample game\n") != std::string::npos, log.c_str());
    QVERIFY2(log.find("[varnok] status Varnok Sample ended with exit code 0\n") != std::string::npos, log.c_str());
  }

  void aLauncherThatClosesOnLaunchLeavesTheGameRunning() {
    const fs::path tree = root() / "tree", user = root() / "user";
    write_text(tree / "games" / "fake" / "game.toml", "id = 'FAKE01'\ntitle = 'Fake Game'\nexecutable = 'fake-game'\n");
    const fs::path exe = tree / "build" / "debug" / "games" / "fake" / "fake-game";
    fs::create_directories(exe.parent_path());
    fs::copy_file(FAKE_GAME, exe);
    write_text(root() / "fake.iso", "not much of a disc");
    std::string error;
    QVERIFY2(app::remember_image(user, "FAKE01", (root() / "fake.iso").string(), &error), error.c_str());
    write_text(user / "launcher.toml", kCloseOnLaunch);
    control(user, "game touch running\ngame wait-file release\ngame touch went-on\n");

    const Run launcher = run(VARNOK_PROGRAM,
                             {"--home", QString::fromStdString(tree.string()), "--user-dir",
                              QString::fromStdString(user.string()), "--play"},
                             root());
    QVERIFY2(launcher.code == 0, qPrintable(launcher.err));
    QVERIFY(keeps_window_size(user / "launcher.toml"));
    QVERIFY(wait_for_file(user / "running"));
    QVERIFY(!fs::exists(user / "went-on"));
    release(user, "release");
    QVERIFY(wait_for_file(user / "went-on"));
    QVERIFY(wait_for_adopted());
    QCOMPARE(processes_left(user), std::vector<std::string>{});
  }
};

QTEST_GUILESS_MAIN(PlayProgramTest)
#include "play_program_test.moc"
