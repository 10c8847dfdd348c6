// The game process runner: a game started under the game host as the launcher starts
// it, followed to the end of everything it started.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "fake_game_files.h"
#include "launcher/core/game_process.h"

using launcher::GameProcess;
namespace fs = std::filesystem;
using namespace fake_game;

class GameProcessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // root_ is the temporary directory. The fake game is copied into home_, its control file and
  // records live under user_, and its output goes to log_.
  fs::path root_, home_, user_, exe_, log_;

  // The fake game reads its control file from, and writes its records under, the directory given
  // by --user-dir.
  std::vector<std::string> arguments() const { return {"--user-dir", user_.string(), "--status", "0"}; }

  // Starts the fake game with the standard arguments; fails the test when it cannot.
  bool start(GameProcess& game) {
    std::string error;
    const bool started = game.start(exe_, arguments(), log_, &error);
    if (!started) qWarning("%s", error.c_str());
    return started;
  }

 private slots:
  // Each test gets a fresh directory and a fresh copy of the fake game, so no control file or
  // record carries over.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    root_ = dir_->path().toStdString();
    home_ = root_ / "home";
    user_ = root_ / "user";
    exe_ = home_ / "fake-game";
    log_ = user_ / "logs" / "FAKE01.log";
    fs::create_directories(home_);
    fs::create_directories(log_.parent_path());
    fs::copy_file(FAKE_GAME, exe_);
  }

  // After each test, no process recorded in processes.txt may still exist, not even as a zombie,
  // so every test must let all its processes end and be reaped.
  void cleanup() { QCOMPARE(processes_left(user_), std::vector<std::string>{}); }

  void startsTheGameAsAskedWithOnlyItsStandardStreams() {
    // Set in the launcher's own environment to show that the game inherits it.
    qputenv("VARNOK_LAUNCHER", "1");
    control(user_, "game print hello\ngame print [varnok] status done\n");
    // A descriptor of the launcher's that every child would inherit if nobody cared.
    const int inheritable = ::open((root_ / "launcher-file").c_str(), O_CREAT | O_WRONLY, 0666);
    QVERIFY(inheritable > 2);
    GameProcess game(GAME_HOST);
    std::string error;
    // A word with a space and an empty argument must reach the game unchanged.
    const std::vector<std::string> args{"--user-dir", user_.string(), "--status", "0", "two words", ""};
    QVERIFY2(game.start(exe_, args, log_, &error), error.c_str());
    const GameProcess::ExitStatus end = game.wait();
    ::close(inheritable);
    QCOMPARE(end.exit_code, 0);
    QVERIFY(!end.abnormal);

    const Record seen = record(user_, "game");
    QCOMPARE(seen.args, args);
    // The game runs in the directory that holds its program.
    QCOMPARE(seen.cwd, home_.string());
    QCOMPARE(seen.env, std::string("1"));
    QCOMPARE(seen.group_leader, std::string("yes"));
    // The game sees only its standard streams: input from /dev/null, and output and errors both to
    // the log, with no trace of inheritable.
    const std::map<int, std::string> standard{{0, "/dev/null"}, {1, log_.string()}, {2, log_.string()}};
    QCOMPARE(seen.descriptors, standard);
    QCOMPARE(read_text(log_), std::string("hello\n[varnok] status done\n"));
    // Once wait returns, both the game host and the game have been reaped.
    QCOMPARE(children_of_this_process(), std::vector<std::string>{});
  }

  void reportsTheEndOfTheGameOrOfItsCopy_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("abnormal");
    QTest::newRow("exit code") << "game exit 4" << 4 << false;
    // A signal is reported as 128 plus its number, 139 for SIGSEGV, and is marked abnormal.
    QTest::newRow("signal") << "game segv" << 128 + SIGSEGV << true;
    // The game relaunches itself and exits 5. The copy waits until its parent is gone, and its
    // code, 7, is reported because it ends last.
    QTest::newRow("relaunched copy") << "game relaunch\ngame exit 5\ncopy wait-parent-gone\ncopy exit 7" << 7 << false;
    QTest::newRow("relaunched copy that crashes") << "game relaunch\ngame exit 5\ncopy wait-parent-gone\ncopy segv"
                                                  << 128 + SIGSEGV << true;
    // A copy that has ended before the game is not the last to end.
    QTest::newRow("copy ends first") << "game relaunch\ngame wait-child-ended\ngame exit 5\ncopy exit 7" << 5 << false;
  }
  void reportsTheEndOfTheGameOrOfItsCopy() {
    QFETCH(QString, lines);
    QFETCH(int, code);
    QFETCH(bool, abnormal);
    control(user_, lines.toStdString() + "\n");
    GameProcess game(GAME_HOST);
    QVERIFY(start(game));
    const GameProcess::ExitStatus end = game.wait();
    QCOMPARE(end.exit_code, code);
    QCOMPARE(end.abnormal, abnormal);
  }

  void aHelperLeftBehindKeepsTheGameRunning() {
    // The helper outlives the game, which exits 6 at once, and then waits for the file release
    // before it exits 9.
    control(user_, "game helper " FAKE_GAME_HELPER_PROGRAM "\ngame exit 6\n"
                   "helper wait-parent-gone\nhelper touch helper-alone\nhelper wait-file release\nhelper exit 9\n");
    GameProcess game(GAME_HOST);
    QVERIFY(start(game));
    // wait runs on another thread, so the test can see that it is still blocked while the helper
    // runs.
    std::future<GameProcess::ExitStatus> waiting = std::async(std::launch::async, [&game] { return game.wait(); });
    // The game has ended and been waited for; the helper runs on.
    QVERIFY(wait_for_file(user_ / "helper-alone"));
    QVERIFY(waiting.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout);
    release(user_, "release");
    // The game's own code, 6, is reported, not the helper's 9: the helper only keeps wait from
    // returning.
    const GameProcess::ExitStatus end = waiting.get();
    QCOMPARE(end.exit_code, 6);
    QVERIFY(!end.abnormal);
    // The helper, too, gets only three descriptors.
    QCOMPARE(record(user_, "helper").descriptors.size(), std::size_t(3));
  }

  void startFailuresSayWhy_data() {
    QTest::addColumn<QString>("case_");
    QTest::newRow("missing program") << "program";
    QTest::newRow("log that cannot be written") << "log";
    QTest::newRow("missing game host") << "host";
  }
  void startFailuresSayWhy() {
    QFETCH(QString, case_);
    fs::path exe = exe_, log = log_, host = GAME_HOST;
    std::string expected;
    if (case_ == "program") {
      exe = home_ / "missing";
      expected = "cannot start " + exe.string() + " (No such file or directory)";
    } else if (case_ == "log") {
      write_text(root_ / "file", "");
      log = root_ / "file" / "FAKE01.log";
      expected = "cannot write " + log.string() + " (Not a directory)";
    } else {
      host = root_ / "varnok-game-host";
      // A missing host is reported as a failure to create a job object, followed by the start
      // error.
      expected = "cannot create a job object: cannot start " + host.string() + " (No such file or directory)";
    }
    control(user_, "game touch ran\n");
    GameProcess game(host);
    std::string error;
    QVERIFY(!game.start(exe, arguments(), log, &error));
    QCOMPARE(error, expected);
    // No "ran" file means the fake game never started, and no child is left behind.
    QVERIFY(!fs::exists(user_ / "ran"));
    QCOMPARE(children_of_this_process(), std::vector<std::string>{});
  }

  void aBrokenWaitIsNeverACleanEnd() {
    // The test stands in for the system, which adopts the game once its host is gone.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    control(user_, "game touch running\ngame wait-file release\ngame touch went-on\n");
    GameProcess game(GAME_HOST);
    QVERIFY(start(game));
    QVERIFY(wait_for_file(user_ / "running"));
    const Record seen = record(user_, "game");
    // The game's parent is the game host; killing it leaves wait with no way to learn the game's
    // end.
    QCOMPARE(::kill(seen.parent, SIGKILL), 0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^game wait: the game's end is unknown: the game host stopped \\(ended "
                                            "by signal 9\\) before it could tell$"));
    const GameProcess::ExitStatus end = game.wait();
    // An unknown end reads as -1 and abnormal, never as code 0.
    QCOMPARE(end.exit_code, -1);
    QVERIFY(end.abnormal);
    // The game goes on.
    release(user_, "release");
    QVERIFY(wait_for_file(user_ / "went-on"));
    const std::vector<std::string> left = processes_left(user_);
    QCOMPARE(left.size(), std::size_t(1));
    // Reaps the adopted game so cleanup finds nothing left; then the subreaper flag is cleared.
    QVERIFY(::waitpid(std::stoi(left[0]), nullptr, 0) > 0);
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
  }

  void interruptedWaitsGoOn() {
    // A handler without SA_RESTART makes a blocked read return early, as Qt's own
    // child-process handler may.
    static std::atomic<int> interruptions{0};
    // Zero-initialised, so sa_flags lacks SA_RESTART. interruptions is static because the handler,
    // a lambda without captures, must convert to a plain function pointer.
    struct sigaction count{}, previous{};
    count.sa_handler = [](int) { ++interruptions; };
    sigemptyset(&count.sa_mask);
    QCOMPARE(::sigaction(SIGUSR1, &count, &previous), 0);

    control(user_, "game touch running\ngame wait-file release\ngame exit 4\n");
    GameProcess game(GAME_HOST);
    QVERIFY(start(game));
    QVERIFY(wait_for_file(user_ / "running"));
    std::atomic<bool> done{false};
    GameProcess::ExitStatus end;
    std::thread waiter([&] {
      end = game.wait();
      done = true;
    });
    // Signals the waiting thread again and again while the game is still blocked, so its reads are
    // interrupted.
    for (int i = 0; i < 50; ++i) {
      ::pthread_kill(waiter.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    release(user_, "release");
    // Keeps signalling until wait returns, so interruptions also land near the game's end.
    while (!done) {
      ::pthread_kill(waiter.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiter.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    QVERIFY(interruptions > 0);
    // Despite the interruptions, exit code 4 still comes through.
    QCOMPARE(end.exit_code, 4);
    QVERIFY(!end.abnormal);
  }
};

QTEST_GUILESS_MAIN(GameProcessTest)
#include "game_process_test.moc"
