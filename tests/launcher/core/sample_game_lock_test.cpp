// The built sample game, started outside the launcher, is seen by the launcher's lock
// probe while it runs and after it ends.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "disc/image.h"
#include "installer/package.h"
#include "launcher/core/game_lock.h"
#include "launcher/core/launcher.h"
#include "pipeline.h"
#include "support/disc_writer.h"

// Handed to posix_spawn so the game runs with the test's environment.
extern char** environ;

namespace fs = std::filesystem;
using launcher::Launcher;

namespace {

// A pipe whose buffer is already full: a program writing to it waits until the test
// reads. The built game holds its lock while it waits to print.
struct FullPipe {
  // Set to -1 once closed, so the destructor closes each end only once.
  int read_end = -1, write_end = -1;
  FullPipe() {
    int ends[2];
    // O_CLOEXEC keeps both ends out of the game, except that the spawn actions dup2 the write end
    // onto its stdout.
    if (::pipe2(ends, O_CLOEXEC) != 0) qFatal("no pipe");
    read_end = ends[0];
    write_end = ends[1];
    ::fcntl(write_end, F_SETFL, O_NONBLOCK);
    const std::vector<char> filler(4096, 'x');
    while (::write(write_end, filler.data(), filler.size()) > 0) {
    }
    ::fcntl(write_end, F_SETFL, 0);
  }
  ~FullPipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  // Reads until every writer has closed its end.
  void drain() {
    ::close(write_end);
    // The test's own write end has to be closed before reading, or read would never see end of
    // file once the game has gone.
    write_end = -1;
    char buffer[4096];
    while (::read(read_end, buffer, sizeof buffer) > 0) {
    }
  }
};

}  // namespace

class SampleGameLockTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  installer::Package package_;
  e2e::NativeGame game_;

 private slots:
  // Takes the sample package's DOL out of its ISO and builds a native game from it with the
  // package's symbols, under the first game's id and title.
  void initTestCase() {
    std::string error, log;
    const fs::path package_dir = VARNOK_PACKAGE_DIR;
    QVERIFY2(installer::load_package(package_dir, &package_, &error), error.c_str());
    const installer::GameInfo& info = package_.games.at(0);
    disc::Image image;
    const fs::path iso = package_dir / "ISO" / "varnok-sample.iso";
    QVERIFY2(image.open(iso.string(), &error), error.c_str());
    std::vector<uint8_t> dol;
    QVERIFY(image.read_dol(&dol));
    const fs::path root = dir_.path().toStdString();
    testing_support::write_bytes(root / "main.dol", dol);
    e2e::BuildSettings settings;
    settings.game_id = info.id;
    settings.title = info.title;
    QVERIFY2(e2e::build_native(root, info.executable, root / "main.dol", info.dir / "config" / "symbols.txt",
                               settings, &game_, &log),
             log.c_str());
    game_.image = iso;
  }

  void theProbeFollowsTheRunningGame() {
    const fs::path user = fs::path(dir_.path().toStdString()) / "user";
    fs::create_directories(user);
    launcher::Home home;
    home.home = dir_.path().toStdString();
    home.user = user;
    launcher::HomeGame sample;
    sample.info = package_.games.at(0);
    home.games = {sample};
    // Given an empty prefs path; this controller did not start the game, so it learns of the start
    // and the end only from the lock probe.
    Launcher controller(home, "", "");
    QSignalSpy starting(&controller, &Launcher::gameStarting);
    QSignalSpy ended(&controller, &Launcher::gameEnded);

    FullPipe output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.write_end, 1);
    // Stdout goes into the full pipe, so the game blocks on its first print while holding its
    // lock; stderr is thrown away.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string program = game_.program.string(), user_arg = user.string(), image = game_.image.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--user-dir"),
                               const_cast<char*>(user_arg.c_str()), const_cast<char*>(image.c_str()), nullptr};
    pid_t pid = 0;
    QCOMPARE(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The start is seen while the game is stuck on its print, so its lock is held.
    QVERIFY(starting.wait(20000));
    QCOMPARE(starting[0][0].toString(), QString::fromStdString(sample.info.id));
    QCOMPARE(controller.runningId(), QString::fromStdString(sample.info.id));

    // Draining lets the game finish printing and exit. It must exit with 0, and the controller
    // must then report the end, clear runningId and have seen only one start.
    output.drain();
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(ended.wait(5000));
    QCOMPARE(controller.runningId(), QString());
    QCOMPARE(starting.count(), 1);
  }
};

QTEST_GUILESS_MAIN(SampleGameLockTest)
#include "sample_game_lock_test.moc"
