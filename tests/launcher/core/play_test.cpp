// Playing a game from the controller: the game's command line and log, the signals of
// its start and end, what the user is told about a bad end, the refusals, a controller
// that goes while its game runs, and many starts in a row that leave nothing behind.
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "fake_game_files.h"
#include "launcher/core/game_end_receiver.h"
#include "launcher/core/launcher.h"

using launcher::Launcher;
namespace fs = std::filesystem;
using namespace fake_game;

namespace {

// Each wait returns as soon as its signal or condition arrives, so this only bounds how long a
// hung game can stall a test.
constexpr int kEndWaitMs = 60000;

// The controller's signals about games, in the order they came.
class SignalLog {
 public:
  // Each connection appends one line per signal; runningChanged records the id read back from
  // runningId() at that moment, so a game leaving shows as "running " with an empty id.
  explicit SignalLog(Launcher& c) {
    QObject::connect(&c, &Launcher::gameStarting, [this](const QString& id) { events << "gameStarting " + id; });
    QObject::connect(&c, &Launcher::runningChanged, [this, &c] { events << "running " + c.runningId(); });
    QObject::connect(&c, &Launcher::gameEnded, [this](const QString& id) { events << "gameEnded " + id; });
    QObject::connect(&c, &Launcher::message, [this](const QString& text, bool error) {
      events << QString(error ? "error " : "note ") + text;
    });
    QObject::connect(&c, &Launcher::minimizeRequested, [this] { events << "minimize"; });
    QObject::connect(&c, &Launcher::raiseRequested, [this] { events << "raise"; });
    QObject::connect(&c, &Launcher::quitRequested, [this] { events << "quit"; });
  }
  // The events since the last call.
  QStringList take() { return std::exchange(events, {}); }
  QStringList events;
};

// A start that succeeds and ends without complaint: the start, the running id set, the id cleared,
// then the end. Other tests insert into it or append to it.
const QStringList kCleanRun{"gameStarting FAKE01", "running FAKE01", "running ", "gameEnded FAKE01"};

}  // namespace

class PlayTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Made in init and reset in cleanup; gameEndsPostedAfterTheReceiverIsGoneAreDropped resets it
  // itself so it can post with no receiver.
  std::unique_ptr<launcher::GameEndReceiver> receiver_;
  // root_ is the temporary tree, home_ holds the game programs, and user_ holds the prefs, the
  // logs and the fake game's control and record files.
  fs::path root_, home_, user_;

  // Two games: the fake game, and one whose program is missing.
  launcher::Home home() const {
    // Index 0 is FAKE01, whose program init copies in; index 1 is MISS01, whose program is never
    // created, so play(1) cannot start it.
    launcher::Home home;
    home.home = home_;
    home.user = user_;
    for (const auto& [id, title, program] : {std::tuple{"FAKE01", "Fake Game", "fake-game"},
                                             std::tuple{"MISS01", "Missing Game", "missing-game"}}) {
      launcher::HomeGame game;
      game.info.id = id;
      game.info.title = title;
      game.info.executable = program;
      game.short_title = id;
      game.exe = home_ / program;
      home.games.push_back(game);
    }
    return home;
  }
  QString prefs_path() const { return QString::fromStdString((user_ / "launcher.toml").string()); }
  // Where the controller is expected to put a game's output; the log test and the descriptor check
  // both read it.
  fs::path log(const char* name) const { return user_ / "logs" / name; }

  // Plays the first game and waits for its end; the events of the run.
  QStringList play_to_the_end(Launcher& c, SignalLog& heard, bool test_menu = false, bool game_log = false) {
    // The spy is made before play() so the wait sees this run's end; a timeout returns the single
    // event "no end", which fails any comparison with expected events.
    QSignalSpy ended(&c, &Launcher::gameEnded);
    c.play(0, test_menu, game_log);
    if (!ended.wait(kEndWaitMs)) return {"no end"};
    // Delivers events still queued when the end arrives, so the list taken below holds the whole
    // run.
    QCoreApplication::processEvents();
    return heard.take();
  }

 private slots:
  // Every test function gets a fresh temporary tree, a copy of the fake game and a new receiver.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    root_ = dir_->path().toStdString();
    home_ = root_ / "home";
    user_ = root_ / "user";
    fs::create_directories(home_);
    fs::create_directories(user_);
    fs::copy_file(FAKE_GAME, home_ / "fake-game");
    qputenv("VARNOK_LAUNCHER", "1");
    // Game ends posted from wait threads go through this receiver; with none, post_game_end
    // returns false and the end is dropped, as gameEndsPostedAfterTheReceiverIsGoneAreDropped
    // shows.
    receiver_ = std::make_unique<launcher::GameEndReceiver>(QCoreApplication::instance());
  }

  void cleanup() {
    receiver_.reset();
    // Every test must end with processes_left reporting nothing for user_.
    QCOMPARE(processes_left(user_), std::vector<std::string>{});
  }

  // The four runs cover each pair of flag values; the flags' arguments must follow "--user-dir
  // <user> --status 0" in the order test menu, then game log.
  void argumentsInOrderAndOneEarlierLog() {
    Launcher c(home(), "", prefs_path());
    SignalLog heard(c);
    const struct {
      bool test_menu, game_log;
      std::vector<std::string> extra;
    } runs[] = {{false, false, {}}, {true, false, {"--test-menu"}}, {false, true, {"--game-log"}},
                {true, true, {"--test-menu", "--game-log"}}};
    int number = 0;
    for (const auto& run : runs) {
      // The game prints "run N" for run N, which lands in its log, so the logs show which runs
      // they came from.
      control(user_, "game print run " + std::to_string(++number) + "\n");
      QCOMPARE(play_to_the_end(c, heard, run.test_menu, run.game_log), kCleanRun);
      std::vector<std::string> expected{"--user-dir", user_.string(), "--status", "0"};
      expected.insert(expected.end(), run.extra.begin(), run.extra.end());
      // The fake game writes down its own arguments and working directory, and record reads them
      // back.
      const Record seen = record(user_, "game");
      QCOMPARE(seen.args, expected);
      QCOMPARE(seen.cwd, home_.string());
    }
    // After four runs only two logs remain: FAKE01.log holds run 4 and FAKE01.1.log holds run 3,
    // so one earlier log is kept and older ones are gone.
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(user_ / "logs")) logs.push_back(entry.path().filename().string());
    std::sort(logs.begin(), logs.end());
    QCOMPARE(logs, (std::vector<std::string>{"FAKE01.1.log", "FAKE01.log"}));
    QCOMPARE(read_text(log("FAKE01.log")), std::string("run 4\n"));
    QCOMPARE(read_text(log("FAKE01.1.log")), std::string("run 3\n"));
  }

  // Each row gives the fake game's script and the message the user should see; {user} stands for
  // the user directory and is filled in at run time.
  void aBadEndRaisesTheWindowWithWhatWentWrong_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("said");
    QTest::newRow("crash") << "game report crash\ngame segv"
                           << "Fake Game crashed. What went wrong is in {user}/crash-report.txt: please attach it to "
                              "a bug report.";
    // The game prints a "[unseen]" line, a plain line and a "[varnok]" status line, then exits 1.
    // The message puts the plain line first, then a blank line, then the "[unseen]" text, and
    // leaves out the status line.
    QTest::newRow("could not run") << "game print [unseen] Your disc is missing.\ngame print No disc\n"
                                      "game print [varnok] status bye\ngame exit 1"
                                   << "Fake Game could not run. No disc\n\nYour disc is missing.";
  }
  void aBadEndRaisesTheWindowWithWhatWentWrong() {
    QFETCH(QString, lines);
    QFETCH(QString, said);
    control(user_, lines.toStdString() + "\n");
    Launcher c(home(), "", prefs_path());
    SignalLog heard(c);
    said.replace("{user}", QString::fromStdString(user_.string()));
    // A bad end still gives the clean sequence, followed by raising the window and the error.
    QCOMPARE(play_to_the_end(c, heard), (kCleanRun + QStringList{"raise", "error " + said}));
  }

  void aMissingProgramEndsAtOnce() {
    Launcher c(home(), "", prefs_path());
    c.setOnLaunch(Launcher::Minimize);
    SignalLog heard(c);
    c.play(1);
    // All three events come inside play() itself. Minimize is set, but no "minimize" appears
    // because the start failed, and the error gives the full path and the system's reason.
    QCOMPARE(heard.take(), (QStringList{"gameStarting MISS01",
                                          "error cannot start " + QString::fromStdString((home_ / "missing-game").string()) +
                                              " (No such file or directory)",
                                          "gameEnded MISS01"}));
    QCOMPARE(c.runningId(), QString());
  }

  void theLaunchActionFollowsASuccessfulStart_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("keep open") << int(Launcher::KeepOpen) << kCleanRun;
    QStringList minimized = kCleanRun, closed = kCleanRun;
    // Index 2 puts the action after "running FAKE01" and before the id is cleared, that is, after
    // the start has succeeded.
    minimized.insert(2, "minimize");
    closed.insert(2, "quit");
    QTest::newRow("minimize") << int(Launcher::Minimize) << minimized;
    QTest::newRow("close") << int(Launcher::Close) << closed;
  }
  void theLaunchActionFollowsASuccessfulStart() {
    QFETCH(int, action);
    QFETCH(QStringList, events);
    Launcher c(home(), "", prefs_path());
    c.setOnLaunch(action);
    SignalLog heard(c);
    QCOMPARE(play_to_the_end(c, heard), events);
  }

  void playIsRefusedWhileAGameRuns() {
    // The game takes its lock, makes the "running" file to show it is up, then blocks until
    // "release" exists, so the test decides when it ends.
    control(user_, "game lock FAKE01\ngame touch running\ngame wait-file release\n");
    Launcher c(home(), "", prefs_path());
    SignalLog heard(c);
    QSignalSpy ended(&c, &Launcher::gameEnded);
    c.play(0);
    QVERIFY(wait_for_file(user_ / "running"));
    // The running game, the other game and the out-of-range indexes -1 and 2 are all refused
    // without a signal, as the comparison below shows.
    for (int index : {0, 1, -1, 2}) c.play(index);
    QCOMPARE(heard.take(), (QStringList{"gameStarting FAKE01", "running FAKE01"}));
    release(user_, "release");
    QVERIFY(ended.wait(kEndWaitMs));
    // Drops the end events of the first run.
    heard.take();
    // Both files must go, or the next game would not wait at release and the wait for running
    // would pass at once.
    fs::remove(user_ / "release");
    fs::remove(user_ / "running");

    // The same game started elsewhere, seen by its lock.
    QProcess elsewhere;
    elsewhere.start(QString::fromStdString((home_ / "fake-game").string()), {"--user-dir", QString::fromStdString(user_.string())});
    // The controller did not start this game; it finds it only through the lock and reports it as
    // it would its own.
    QTRY_COMPARE_WITH_TIMEOUT(c.runningId(), QString("FAKE01"), kEndWaitMs);
    for (int index : {0, 1}) c.play(index);
    QCOMPARE(heard.take(), (QStringList{"gameStarting FAKE01", "running FAKE01"}));
    release(user_, "release");
    QVERIFY(elsewhere.waitForFinished(kEndWaitMs));
    // The end of a game started elsewhere is reported too, once its lock goes.
    QVERIFY(ended.wait(kEndWaitMs));
  }

  // Destroying the controller while its game runs must not stop the game: after release it still
  // makes went-on.
  void aControllerThatGoesLeavesItsGameRunning() {
    control(user_, "game touch running\ngame wait-file release\ngame touch went-on\n");
    auto c = std::make_unique<Launcher>(home(), "", prefs_path());
    c->play(0);
    QVERIFY(wait_for_file(user_ / "running"));
    c.reset();
    release(user_, "release");
    QVERIFY(wait_for_file(user_ / "went-on"));
    // The wait thread has waited for the host and posted the end, which finds no
    // controller any more.
    QTRY_COMPARE_WITH_TIMEOUT(children_of_this_process(), std::vector<std::string>{}, kEndWaitMs);
    // Gives a late posted end a chance to run with no controller before the test ends.
    QTest::qWait(50);
  }

  // A post returns true and its function runs only while a receiver exists; once the receiver is
  // gone, posting returns false and the function never runs.
  void gameEndsPostedAfterTheReceiverIsGoneAreDropped() {
    receiver_.reset();
    QObject target;
    bool ran = false;
    {
      launcher::GameEndReceiver receiver(&target);
      QVERIFY(launcher::post_game_end([&ran] { ran = true; }));
      QTRY_VERIFY(ran);
    }
    ran = false;
    QVERIFY(!launcher::post_game_end([&ran] { ran = true; }));
    QCoreApplication::processEvents();
    QVERIFY(!ran);

    // Threads posting while receivers come and go with the objects behind them, as
    // wait threads may post while the launcher shuts down.
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
      posters.emplace_back([&] {
        while (!stop) posted += launcher::post_game_end([] {}) ? 1 : 0;
      });
    // Goes on until there have been at least 2000 rounds and at least 10000 accepted posts, so
    // posts keep racing against receivers and their objects being destroyed.
    for (int round = 0; round < 2000 || posted < 10000; ++round) {
      auto object = std::make_unique<QObject>();
      auto receiver = std::make_unique<launcher::GameEndReceiver>(object.get());
      std::this_thread::yield();
      receiver.reset();
      object.reset();
    }
    stop = true;
    for (std::thread& poster : posters) poster.join();
    // At least one post must have landed while a receiver existed.
    QVERIFY(posted > 0);
  }

  void twentyStartsInARowLeaveNothingBehind() {
    // The game starts a copy of itself and a helper, and ends with 5; the copy, the
    // last of its program to end, ends cleanly, so nothing is said.
    control(user_,
            "game relaunch\ngame helper " FAKE_GAME_HELPER_PROGRAM "\ngame exit 5\n"
            "copy wait-parent-gone\ncopy exit 0\nhelper wait-parent-gone\nhelper exit 0\n");
    // A descriptor of the launcher's that a careless start would hand on.
    const int inheritable = ::open((root_ / "launcher-file").c_str(), O_CREAT | O_WRONLY, 0666);
    QVERIFY(inheritable > 2);
    Launcher c(home(), "", prefs_path());
    SignalLog heard(c);
    // Every started process, copy and helper included, must have stdin on /dev/null and stdout and
    // stderr on the game's log.
    const std::map<int, std::string> standard{
        {0, "/dev/null"}, {1, log("FAKE01.log").string()}, {2, log("FAKE01.log").string()}};
    for (int run = 1; run <= 20; ++run) {
      QCOMPARE(play_to_the_end(c, heard), kCleanRun);
      for (const char* role : {"game", "copy", "helper"}) QCOMPARE(record(user_, role).descriptors, standard);
      QCOMPARE(processes_left(user_), std::vector<std::string>{});
      QCOMPARE(children_of_this_process(), std::vector<std::string>{});
    }
    ::close(inheritable);
    std::ifstream processes(user_ / "processes.txt");
    // Three processes a run, the game, its copy and its helper, over 20 runs make 60 lines.
    QCOMPARE(std::count(std::istreambuf_iterator<char>(processes), {}, '\n'), 60);
  }
};

QTEST_GUILESS_MAIN(PlayTest)
#include "play_test.moc"
