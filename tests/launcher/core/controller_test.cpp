// The controller: its start, the current game and launch action kept in launcher.toml,
// the refresh requests, and the lock probe that notices games started elsewhere.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "image_fixture.h"
#include "launcher/core/launcher.h"

using image_fixture::LockHolder;

using launcher::Launcher;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so a nested path such as user/launcher.toml can be written
// into a fresh temporary folder. Binary mode keeps each "\n" as one byte, so read_file comparisons
// match the written text exactly.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file as raw bytes. A missing file cannot be opened, so the iterator starts at
// its end and the result is an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A source tree with two games, loaded as main loads it.
launcher::Home two_game_home(const fs::path& root) {
  // Each game folder gets only an id, a title and an executable name, with no dol_sha1 line. The
  // two ids differ only in their last digit, so the row order GZXE01, GZXE02 is what the tests
  // index by.
  write_file(root / "games" / "tl1" / "game.toml", "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
  write_file(root / "games" / "tl2" / "game.toml", "id = 'GZXE02'\ntitle = 'Tarnello 2'\nexecutable = 'varnok-tl2'\n");
  launcher::Home home;
  std::string error;
  // qFatal stops the whole test binary when the home cannot be loaded, so every test below can
  // rely on exactly two rows.
  if (!launcher::load_home(root, {}, &home, &error)) qFatal("%s", error.c_str());
  return home;
}

}  // namespace

// Each test builds a Launcher from a home, a home error text and a prefs path. An empty prefs path
// keeps the chosen game and launch action in memory only. init gives every test its own temporary
// folder, so no launcher.toml or lock file leaks between tests.
class ControllerTest : public QObject {
  Q_OBJECT

 private:
  // Replaced in init before each test. Resetting the unique_ptr destroys the previous
  // QTemporaryDir, which removes its folder.
  std::unique_ptr<QTemporaryDir> dir_;
  fs::path root() const { return dir_->path().toStdString(); }
  // Points into root/user, which does not exist until a save creates it;
  // startsWithTheRowsOfTheHome relies on that to prove reading writes nothing.
  QString prefs_path() const { return QString::fromStdString((root() / "user" / "launcher.toml").string()); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  void startsWithTheRowsOfTheHome() {
    Launcher controller(two_game_home(root()), "", prefs_path());
    QCOMPARE(Launcher::instance, &controller);
    QCOMPARE(controller.games()->count(), 2);
    const QVariantMap first = controller.games()->get(0);
    QCOMPARE(first.value("gameId").toString(), QString("GZXE01"));
    QCOMPARE(first.value("shortTitle").toString(), QString("TL1"));
    QCOMPARE(first.value("gameState").toInt(), int(Launcher::Checking));
    QCOMPARE(first.value("dumpCheck").toInt(), int(Launcher::NotChecked));
    QCOMPARE(controller.currentId(), QString("GZXE01"));
    QCOMPARE(controller.varnokVersion(), QString("1.0.4"));  // a source tree names no version
    QCOMPARE(controller.launcherVersion(), QString("1.0.1"));
    QCOMPARE(controller.homePath(), QString::fromStdString(root().string()));
    QCOMPARE(controller.progress(), -1.0);
    QVERIFY(!controller.stopping());
    QVERIFY(controller.checking());  // the first scan starts at once
    QTRY_VERIFY(!controller.checking());
    QVERIFY(!fs::exists(root() / "user" / "launcher.toml"));  // reading writes nothing
  }

  void aHomeWithoutGamesHasNoCurrentGameAndNoProbe() {
    // An empty Home with an error text: no rows, so no current id, index 0, and no probe timer
    // among the controller's children.
    Launcher controller(launcher::Home(), "no games", "");
    QCOMPARE(controller.currentId(), QString());
    QCOMPARE(controller.currentIndex(), 0);
    QVERIFY(controller.findChildren<QTimer*>().isEmpty());
    QCOMPARE(controller.homeError(), QString("no games"));
  }

  void theChosenGameAndLaunchActionAreKept() {
    {
      // The stored game id is one the home lacks, so the controller falls back to row 0 instead of
      // failing.
      write_file(root() / "user" / "launcher.toml", "[launcher]\ngame = 'GZXE09'\n");
      Launcher controller(two_game_home(root()), "", prefs_path());
      QCOMPARE(controller.currentIndex(), 0);  // a game the home does not have
      QSignalSpy current(&controller, &Launcher::currentChanged);
      QSignalSpy prefs(&controller, &Launcher::prefsChanged);

      // -1 and 2 are out of range and 0 is already current, so none of the three emits
      // currentChanged or rewrites launcher.toml.
      for (int index : {-1, 0, 2}) controller.setCurrentIndex(index);
      QCOMPARE(current.count(), 0);
      QCOMPARE(read_file(root() / "user" / "launcher.toml"), std::string("[launcher]\ngame = 'GZXE09'\n"));
      controller.setCurrentIndex(1);
      QCOMPARE(current.count(), 1);
      QCOMPARE(controller.currentId(), QString("GZXE02"));

      // Trace: 7 is clamped to Close (first change, prefsChanged 1); 2 equals Close, so no signal;
      // -5 is clamped to KeepOpen (count 2); 1 gives Minimize (count 3). So the stored range is 0
      // to 2.
      controller.setOnLaunch(7);
      QCOMPARE(controller.onLaunch(), int(Launcher::Close));
      QCOMPARE(prefs.count(), 1);
      controller.setOnLaunch(2);
      QCOMPARE(prefs.count(), 1);
      controller.setOnLaunch(-5);
      QCOMPARE(controller.onLaunch(), int(Launcher::KeepOpen));
      controller.setOnLaunch(1);
      QCOMPARE(prefs.count(), 3);
    }
    // A second controller on the same launcher.toml, built after the first is destroyed, proves
    // both the game index and the launch action were saved.
    Launcher again(two_game_home(root()), "", prefs_path());
    QCOMPARE(again.currentIndex(), 1);
    QCOMPARE(again.onLaunch(), int(Launcher::Minimize));
  }

  void savingShowsAFailureAndWritesNothingWithoutAPath() {
    // An empty prefs path: changing the game is silent and creates no user folder.
    Launcher memory_only(two_game_home(root()), "", "");
    QSignalSpy quiet(&memory_only, &Launcher::message);
    memory_only.setCurrentIndex(1);
    QCOMPARE(quiet.count(), 0);
    QVERIFY(!fs::exists(root() / "user"));

    // Because blocked is a plain file, creating blocked/launcher.toml must fail; the failure
    // arrives as one error message with the path.
    write_file(root() / "blocked", "");  // a file where the user folder must be
    const QString blocked = QString::fromStdString((root() / "blocked" / "launcher.toml").string());
    Launcher controller(two_game_home(root()), "", blocked);
    QSignalSpy messages(&controller, &Launcher::message);
    controller.setOnLaunch(1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), "cannot write " + blocked);
    QCOMPARE(messages[0][1].toBool(), true);
    QCOMPARE(controller.onLaunch(), 1);  // kept in memory for the next save
  }

  void refreshRequestsDuringAScanBecomeOneMoreScan() {
    Launcher controller(two_game_home(root()), "", "");
    QTRY_VERIFY(!controller.checking());
    QSignalSpy checking(&controller, &Launcher::checkingChanged);
    // The first call starts a scan; the other three arrive while it runs and fold into one pending
    // scan. Two scans each turn checking on and off, giving four signals.
    for (int i = 0; i < 4; ++i) controller.refresh();
    QTRY_COMPARE(checking.count(), 4);  // on and off, twice
    QVERIFY(!controller.checking());    // and no third scan was started
  }

  void theProbeReportsAGameOnlyAfterTwoEmptyProbes() {
    Launcher controller(two_game_home(root()), "", "");
    QSignalSpy starting(&controller, &Launcher::gameStarting);
    QSignalSpy ended(&controller, &Launcher::gameEnded);
    QSignalSpy running(&controller, &Launcher::runningChanged);
    // poll_running is called directly rather than waiting for the timer, so every probe is counted
    // exactly.
    LockHolder holder(root() / "user", "GZXE02");
    controller.poll_running();
    QCOMPARE(starting.count(), 1);
    QCOMPARE(starting[0][0].toString(), QString("GZXE02"));
    QCOMPARE(controller.runningId(), QString("GZXE02"));
    QCOMPARE(running.count(), 1);
    // A second probe that sees the same lock emits nothing new.
    controller.poll_running();
    QCOMPARE(running.count(), 1);

    // After release, the first empty probe still reports the game as running; only the second
    // empty probe ends it.
    holder.release();
    controller.poll_running();
    QCOMPARE(ended.count(), 0);  // it may take its lock again
    QCOMPARE(controller.runningId(), QString("GZXE02"));
    controller.poll_running();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended[0][0].toString(), QString("GZXE02"));
    QCOMPARE(controller.runningId(), QString());
    QCOMPARE(running.count(), 2);
    QVERIFY(!fs::exists(root() / "user" / ".lock-GZXE01"));  // probing creates no lock file
  }

  void withTwoGamesLockedOnlyTheFirstIsReported() {
    Launcher controller(two_game_home(root()), "", "");
    QSignalSpy starting(&controller, &Launcher::gameStarting);
    QSignalSpy ended(&controller, &Launcher::gameEnded);
    LockHolder second(root() / "user", "GZXE02");
    // With both locked, the game first in the home's order is reported, not the one locked first.
    LockHolder first(root() / "user", "GZXE01");
    controller.poll_running();
    QCOMPARE(starting.count(), 1);
    QCOMPARE(controller.runningId(), QString("GZXE01"));
    first.release();
    // When the reported game ends while another still holds its lock, one probe emits gameEnded
    // for it and gameStarting for the other.
    controller.poll_running();  // the other game is still there: no grace
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended[0][0].toString(), QString("GZXE01"));
    QCOMPARE(starting.count(), 2);
    QCOMPARE(controller.runningId(), QString("GZXE02"));
  }

  void theProbeRunsByItselfOnceASecond() {
    Launcher controller(two_game_home(root()), "", "");
    QSignalSpy starting(&controller, &Launcher::gameStarting);
    QSignalSpy ended(&controller, &Launcher::gameEnded);
    // No direct polls: the controller's own once-a-second probe must notice the lock within 3 s,
    // and the end, which needs two empty probes, within 5 s.
    auto holder = std::make_unique<LockHolder>(root() / "user", "GZXE01");
    QVERIFY(starting.wait(3000));
    QCOMPARE(controller.runningId(), QString("GZXE01"));
    holder.reset();
    QVERIFY(ended.wait(5000));
    QCOMPARE(controller.runningId(), QString());
  }
};

QTEST_GUILESS_MAIN(ControllerTest)
#include "controller_test.moc"
