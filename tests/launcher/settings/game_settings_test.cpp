/*
 * Qt Test cases for GameSettings over a settings.toml in a temporary folder. Properties are driven
 * by name through setProperty, and each case checks the file's bytes, the changed and
 * lockedChanged signals, the error and warning texts, and how many writes FileWrites counts. init
 * removes settings.toml and its .bad before each case, so every case starts with no file. main
 * also answers --probe and --reset before running the tests, so setpriv can run the same
 * executable as another user to reset a file it may not move.
 */
#include "launcher/settings/game_settings.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "support/file_writes.h"

using launcher::GameSettings;
using testing_support::FileWrites;

namespace {

// A file that cannot be opened gives an empty array, so a missing file compares equal to an empty
// one.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On failure QVERIFY returns only from this helper; the failure is still recorded against the
// running test.
void write_all(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// One row per property the screens set. value may lie out of range, and stored and line give what
// clamping leaves: windowWidth 100 becomes 320, and the file then holds window_width = 320. line
// starts with a newline so that contains() matches the key at the start of its line.
struct PropertyCase {
  const char* property;
  QVariant value;   // what the screen writes
  QVariant stored;  // what is in force afterwards (clamped)
  const char* line; // the line that the file then holds
};

// A static table shared by two tests. Each value must differ from what is in force before its row,
// or the first set would write nothing and the counts of one would fail. aspect 9 clamps to 4,
// which is written as "21:9"; camera 2 is written as source = "test".
const std::vector<PropertyCase>& property_cases() {
  static const std::vector<PropertyCase> cases = {
      {"fullscreen", true, true, "\nfullscreen = true\n"},
      {"windowWidth", 100, 320, "\nwindow_width = 320\n"},
      {"windowHeight", 20000, 16384, "\nwindow_height = 16384\n"},
      {"aspect", 9, 4, "\naspect_ratio = \"21:9\"\n"},
      {"internalResolution", 3, 3, "\ninternal_resolution = 3\n"},
      {"vsync", false, false, "\nvsync = false\n"},
      {"evenPacing", true, true, "\neven_pacing = true\n"},
      {"volume", -5, 0, "\nvolume = 0  # percent\n"},
      {"freePlay", true, true, "\nfree_play = true\n"},
      {"pauseInMenu", false, false, "\npause_in_menu = false\n"},
      {"pauseInBackground", true, true, "\npause_in_background = true\n"},
      {"card", QStringLiteral("Zoë \"2\""), QStringLiteral("Zoë \"2\""), "\ncard = \"Zoë \\\"2\\\"\"\n"},
      {"camera", 2, 2, "\nsource = \"test\"\n"},
      {"webcam", QStringLiteral("Cam B"), QStringLiteral("Cam B"), "\nwebcam = \"Cam B\"\n"},
      {"richPresence", false, false, "\nrich_presence = false\n"},
      {"cabinet", 7, 4, "\ncabinet = 4\n"},
      {"lan", true, true, "\nlan = true\n"},
      {"linkPort", 80, 1024, "\nport = 1024\n"},
  };
  return cases;
}

}  // namespace

class GameSettingsTest : public QObject {
  Q_OBJECT

 private:
  // One folder for the whole test object; init clears only the two files a case may leave.
  QTemporaryDir dir_;
  QString path() const { return dir_.filePath("settings.toml"); }

 private slots:
  void init() {
    QFile::remove(path());
    QFile::remove(path() + ".bad");
  }

  // Each row is set once, which must give one write and one changed. It is then set with the raw
  // value and with the clamped one, and both must do nothing, so the object compares values after
  // clamping.
  void settersWriteTheWholeFileOncePerRealChange() {
    GameSettings settings(path());
    QCOMPARE(GameSettings::instance, &settings);
    QVERIFY(!QFile::exists(path()));  // created at the first change only
    FileWrites writes(dir_.path().toStdString(), "settings.toml");
    QSignalSpy changed(&settings, &GameSettings::changed);
    for (const PropertyCase& c : property_cases()) {
      QVERIFY(settings.setProperty(c.property, c.value));
      QCOMPARE(writes.take(), 1);
      QCOMPARE(changed.count(), 1);
      QCOMPARE(settings.property(c.property), c.stored);
      QVERIFY2(read_all(path()).contains(c.line), c.property);
      changed.clear();

      // The same value, or one that clamps to it, writes nothing and says nothing.
      settings.setProperty(c.property, c.value);
      settings.setProperty(c.property, c.stored);
      QCOMPARE(writes.take(), 0);
      QCOMPARE(changed.count(), 0);
    }
    QCOMPARE(settings.error(), QString());

    // A fresh object reads back every value, and the two keys without a property.
    GameSettings again(path());
    for (const PropertyCase& c : property_cases()) QCOMPARE(again.property(c.property), c.stored);
    QCOMPARE(again.settings().brake_goes_back, true);
    // The order matters: aspect 4 from the table is the fifth name, "21:9".
    QCOMPARE(again.aspectNames(), QStringList({"auto", "4:3", "16:9", "16:10", "21:9"}));
  }

  void lockedSettersOnlyEmitAndUnlockingRereadsTheGamesFile() {
    GameSettings settings(path());
    settings.setVolume(50);
    const QByteArray before = read_all(path());
    FileWrites writes(dir_.path().toStdString(), "settings.toml");
    QStringList signals_seen;
    connect(&settings, &GameSettings::changed, this, [&] { signals_seen << "changed"; });
    connect(&settings, &GameSettings::lockedChanged, this, [&] { signals_seen << "lockedChanged"; });

    // Locking twice emits lockedChanged once; the second call is a no-op.
    settings.setLocked(true);
    settings.setLocked(true);
    QCOMPARE(signals_seen, QStringList({"lockedChanged"}));
    QVERIFY(settings.locked());
    for (const PropertyCase& c : property_cases()) {
      signals_seen.clear();
      const QVariant held = settings.property(c.property);
      // While locked, each set still emits changed once, yet the value stays at what was held
      // before it.
      settings.setProperty(c.property, c.value);
      QCOMPARE(signals_seen, QStringList({"changed"}));
      QCOMPARE(settings.property(c.property), held);
    }
    signals_seen.clear();
    // Reset while locked emits nothing and writes nothing, and the bytes stay those of before the
    // lock.
    settings.resetToDefaults();
    QCOMPARE(signals_seen, QStringList());
    QCOMPARE(writes.take(), 0);
    QCOMPARE(read_all(path()), before);

    // The game rewrites the file from its menu; the end of the game unlocks.
    write_all(path(), "[audio]\nvolume = 30\n[link]\nlan = true\n");
    // Unlocking rereads the file the game wrote. changed comes before lockedChanged, and volume 30
    // and lan true replace the 50 set above and the default.
    settings.setLocked(false);
    QCOMPARE(signals_seen, QStringList({"changed", "lockedChanged"}));
    QCOMPARE(settings.volume(), 30);
    QCOMPARE(settings.lan(), true);
    signals_seen.clear();
    // A second unlock emits nothing at all.
    settings.setLocked(false);
    QCOMPARE(signals_seen, QStringList());
  }

  void brokenFileBlocksChangesUntilResetKeepsItAsBad() {
    const QByteArray broken = "[video]\nfullscreen = true\nfullscreen = true\n";
    write_all(path(), broken);
    GameSettings settings(path());
    QVERIFY2(settings.error().startsWith(path() + ": line 3: "), qPrintable(settings.error()));
    QCOMPARE(settings.fullscreen(), false);

    FileWrites writes(dir_.path().toStdString(), "settings.toml");
    QSignalSpy changed(&settings, &GameSettings::changed);
    // While the error stands, a set emits changed but keeps volume at its default 100 and writes
    // nothing.
    settings.setVolume(10);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settings.volume(), 100);
    QCOMPARE(writes.take(), 0);

    // Reset keeps the broken bytes unchanged as settings.toml.bad and writes the defaults. The
    // first 52 bytes are exactly the template's header line with its newline. The error is cleared
    // and the warning names the kept file.
    settings.resetToDefaults();
    QCOMPARE(read_all(path() + ".bad"), broken);
    QCOMPARE(read_all(path()).left(52), QByteArray("# Varnok settings. The menu (Esc) changes them too.\n"));
    QCOMPARE(settings.error(), QString());
    QCOMPARE(settings.warning(), QStringLiteral("The old file was kept as settings.toml.bad."));
    settings.setVolume(10);
    QCOMPARE(settings.volume(), 10);
    // The warning belongs to the reset alone: a reload clears it and reads back the 10 that was
    // saved after it.
    settings.reload();
    QCOMPARE(settings.warning(), QString());
    QCOMPARE(settings.volume(), 10);
  }

  void unreadableFileIsAnErrorNotDefaultsToOverwrite() {
    QVERIFY(QDir().mkpath(path()));  // a folder where the file must be
    GameSettings settings(path());
    // A folder at the path is an error and not a missing file, so no defaults are written over it
    // and a set leaves fullscreen false.
    QCOMPARE(settings.error(), "cannot read " + path() + ": Is a directory");
    settings.setFullscreen(true);
    QCOMPARE(settings.fullscreen(), false);
    QVERIFY(QFileInfo(path()).isDir());

    // Reset moves even a folder aside as .bad and puts a file of defaults where the folder was.
    settings.resetToDefaults();
    QCOMPARE(settings.error(), QString());
    QVERIFY(QFileInfo(path() + ".bad").isDir());
    QVERIFY(QFileInfo(path()).isFile());
    // init removes files only, so the folder is removed here to keep it from later cases.
    QVERIFY(QDir(path() + ".bad").removeRecursively());
  }

  void resetIsRefusedWhenTheBrokenFileCannotBeKept() {
    write_all(path(), "not toml");
    // A folder with something in it can be neither replaced by a rename nor copied over.
    QVERIFY(QDir().mkpath(path() + ".bad/inside"));
    GameSettings settings(path());
    QVERIFY(!settings.error().isEmpty());
    QSignalSpy changed(&settings, &GameSettings::changed);
    // The refused reset still emits changed once. The error names both the failed keep and that
    // nothing was reset, no warning is set, and the broken file keeps its bytes.
    settings.resetToDefaults();
    QCOMPARE(changed.count(), 1);
    QVERIFY2(settings.error().startsWith("cannot keep " + path() + " as settings.toml.bad: "),
             qPrintable(settings.error()));
    QVERIFY(settings.error().endsWith("; the settings were not reset"));
    QCOMPARE(settings.warning(), QString());
    QCOMPARE(read_all(path()), QByteArray("not toml"));
    // Removed here because init's QFile::remove does not remove folders.
    QVERIFY(QDir(path() + ".bad").removeRecursively());
  }

  // A file that may not be moved (here: another user's file in a folder with the sticky
  // bit) is copied aside before anything is written over it.
  void resetCopiesTheBrokenFileWhenItCannotBeMoved() {
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (::geteuid() != 0 || setpriv.isEmpty()) QSKIP("needs root and setpriv to act as another user");
    QTemporaryDir shared;
    // All permissions plus the sticky bit: anyone may create entries here, but a file root wrote
    // cannot be renamed or deleted by uid 65534.
    std::filesystem::permissions(shared.path().toStdString(),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const QString file = shared.filePath("settings.toml");
    write_all(file, "broken = = 1\n");

    // Real uid and gid 65534 with no supplementary groups; setpriv then runs this same executable.
    const QStringList as_other_user = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                       QCoreApplication::applicationFilePath()};
    QProcess probe;
    probe.start(setpriv, as_other_user + QStringList{"--probe"});
    // The probe waits up to 30 seconds. A timeout or a non-zero exit skips the test, so only the
    // reset run below can fail it.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
      QSKIP("this test program cannot be run by another user from where it lies");
    }
    QProcess child;
    child.start(setpriv, as_other_user + QStringList{"--reset", file});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    QCOMPARE(read_all(file + ".bad"), QByteArray("broken = = 1\n"));
    // The original stays in place: the same rule keeps the defaults from replacing it.
    QCOMPARE(read_all(file), QByteArray("broken = = 1\n"));
    // The copy to .bad succeeded, and the error comes from writing the defaults over the file that
    // could not be replaced.
    QVERIFY2(lines.value(0).startsWith("cannot write " + file + ": "), qPrintable(lines.join('|')));
  }

  void failedSaveKeepsTheValueAndBlocksFurtherChanges() {
    QTemporaryDir other;
    // A plain file named user keeps the folder of settings.toml from being created, so every save
    // fails.
    write_all(other.filePath("user"), "a file where the folder must be");
    GameSettings settings(other.filePath("user/settings.toml"));
    // A missing file reads without error; the failure appears only at the first save.
    QCOMPARE(settings.error(), QString());
    QSignalSpy changed(&settings, &GameSettings::changed);
    // The failed save still emits changed, but the width stays at its default 1280.
    settings.setWindowWidth(1920);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settings.windowWidth(), 1280);
    QVERIFY(settings.error().startsWith("cannot write " + other.filePath("user/settings.toml") + ": "));
    // With the write error standing, even a new value, 1281, is not taken.
    settings.setWindowWidth(1280 + 1);
    QCOMPARE(settings.windowWidth(), 1280);
  }

  void emptyPathOnlyEmits() {
    const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // With an empty path a set emits changed without taking the value, and reset emits nothing.
    // Nothing appears in the folder either.
    GameSettings settings{QString()};
    QSignalSpy changed(&settings, &GameSettings::changed);
    settings.setVolume(3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settings.volume(), 100);
    settings.resetToDefaults();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  }

  void webcamsListsWhatTheCameraSubsystemReports() {
    GameSettings settings(path());
    // This machine has no camera; each call asks again.
    QCOMPARE(settings.webcams(), QStringList());
    QCOMPARE(settings.webcams(), QStringList());
  }

  // instance pointed at the object while it lived and is null once it is destroyed.
  void instanceIsClearedWithTheObject() {
    { GameSettings settings(path()); }
    QCOMPARE(GameSettings::instance, nullptr);
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The child of resetCopiesTheBrokenFileWhenItCannotBeMoved, run as another user.
  if (argc == 2 && QByteArray(argv[1]) == "--probe") return 0;
  // The child resets the named file and prints the error and the warning. It exits 0 whatever
  // happened, so the parent judges by the files and the printed text.
  if (argc == 3 && QByteArray(argv[1]) == "--reset") {
    GameSettings settings(QString::fromLocal8Bit(argv[2]));
    settings.resetToDefaults();
    std::printf("%s\n%s\n", qPrintable(settings.error()), qPrintable(settings.warning()));
    return 0;
  }
  // Any other arguments go to QTest, so the usual test options still work.
  GameSettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "game_settings_test.moc"
