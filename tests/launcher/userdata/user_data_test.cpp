/*
 * Tests UserData, the window's view of one game's cards, backups, screenshots, game data and log,
 * against real files in a temporary user folder. UserData is built with no arguments. Even so, its
 * actions move the card held in settings_, make settings_, controls_ and launcher_ reread their
 * files after a restore, and report through Launcher::message, which messages_ records. The game
 * it shows follows launcher_'s current index.
 */
#include "launcher/userdata/user_data.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/core/prefs.h"
#include "launcher/settings/game_settings.h"
#include "os/file_lock.h"

namespace fs = std::filesystem;
using launcher::Controls;
using launcher::GameSettings;
using launcher::Launcher;
using launcher::UserData;

namespace {

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

QString qtext(const fs::path& path) { return QString::fromStdString(path.string()); }

launcher::HomeGame game(const std::string& id) {
  launcher::HomeGame game;
  game.info.id = id;
  game.info.title = "Tarnello " + id;
  game.short_title = id;
  return game;
}

}  // namespace

// A launcher over a home of two games with a temporary user folder, its game settings
// and controls, and the user data object, as the start-up makes them.
class UserDataTest : public QObject {
  Q_OBJECT

 private:
  fs::path user() const { return fs::path(dir_->path().toStdString()) / "user"; }
  fs::path cards() const { return user() / "cards" / "GZXE01"; }
  // The messages sent since the last call, as "error: text" or "ok: text".
  QStringList messages() {
    QStringList texts;
    // Each recorded signal carries the text first and an error flag second. Clearing the spy means
    // the next call sees only newer messages.
    for (const QList<QVariant>& args : *messages_) {
      texts << (args.at(1).toBool() ? "error: " : "ok: ") + args.at(0).toString();
    }
    messages_->clear();
    return texts;
  }
  QString backup_name(int row) const {
    // A row past the end gives an empty QVariant, so the name comes back empty instead of failing.
    return data_->backups().value(row).toMap().value("name").toString();
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<Launcher> launcher_;
  std::unique_ptr<GameSettings> settings_;
  std::unique_ptr<Controls> controls_;
  std::unique_ptr<UserData> data_;
  std::unique_ptr<QSignalSpy> messages_;

 private slots:
  // Fixes the locale so sizes read as "1.50 MiB" on any machine.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    launcher::Home home;
    home.home = dir_->path().toStdString();
    home.user = user();
    home.games = {game("GZXE01"), game("GZXE02")};
    fs::create_directories(user());
    launcher_ = std::make_unique<Launcher>(home, QString(), qtext(user() / "launcher.toml"));
    settings_ = std::make_unique<GameSettings>(qtext(user() / "settings.toml"));
    controls_ = std::make_unique<Controls>(qtext(user() / "controls.toml"));
    messages_ = std::make_unique<QSignalSpy>(launcher_.get(), &Launcher::message);
    data_ = std::make_unique<UserData>();
    // Waits until the launcher's check has ended, so no test starts while it runs.
    QTRY_VERIFY(!launcher_->checking());
  }

  // Objects go in the reverse order of their making. data_ goes first, as it acts on the others,
  // the spy before the launcher it watches, and the folder last so no object outlives its files.
  void cleanup() {
    data_.reset();
    messages_.reset();
    controls_.reset();
    settings_.reset();
    launcher_.reset();
    dir_.reset();
  }

  void refreshShowsTheCurrentGame() {
    write_file(cards() / "Card 2.bin", "2");
    write_file(cards() / "Card 10.bin", "10");
    write_file(user() / "cards" / "GZXE02" / "Theirs.bin", "x");
    write_file(user() / "backups" / "2025-01-02 10-00-00" / "sub" / "a", std::string(1000, 'a'));
    write_file(user() / "backups" / "2025-01-02 10-00-00" / "sub" / "b", std::string(24, 'b'));
    write_file(user() / "backups" / "2025-01-03 10-00-00" / "big", std::string(1536 * 1024, 'b'));
    fs::create_directories(user() / "backups" / "2024-12-31 23-59-59");
    write_file(user() / "screenshots" / "shot.png", "png");
    write_file(user() / "backup_GZXE01.bin", "records");
    std::string log;
    for (int i = 0; i < 70000; ++i) log += static_cast<char>('a' + i % 26);
    write_file(user() / "logs" / "GZXE01.log", log);
    write_file(user() / "logs" / "GZXE02.log", "short log");

    QSignalSpy changed(data_.get(), &UserData::changed);
    data_->refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(data_->cards(), QStringList({"Card 10", "Card 2"}));
    // A backup's size adds every file below it: 1000 + 24 bytes is 1.00 KiB, and 1536 × 1024 bytes
    // is 1.50 MiB. Rows are in reverse name order, not creation order, since the 2024 folder is
    // made last yet comes last.
    const QVariantList expected = {
        QVariantMap{{"name", "2025-01-03 10-00-00"}, {"size", "1.50 MiB"}},
        QVariantMap{{"name", "2025-01-02 10-00-00"}, {"size", "1.00 KiB"}},
        QVariantMap{{"name", "2024-12-31 23-59-59"}, {"size", "0 bytes"}},
    };
    QCOMPARE(data_->backups(), expected);
    QCOMPARE(data_->screenshots(),
             QStringList{QUrl::fromLocalFile(qtext(user() / "screenshots" / "shot.png")).toString()});
    QVERIFY(data_->hasGameData());
    // The 70000-byte log is cut to its last 65536 bytes.
    QCOMPARE(data_->log(), QString::fromStdString(log.substr(70000 - 65536)));
    QVERIFY(!data_->locked());

    // Switching games updates cards, game data and log without a call to refresh.
    launcher_->setCurrentIndex(1);  // the other game
    QCOMPARE(data_->cards(), QStringList{"Theirs"});
    QVERIFY(!data_->hasGameData());
    QCOMPARE(data_->log(), QString("short log"));
  }

  void cardActionsReportTheirResults() {
    write_file(cards() / "Card 1.bin", "one");
    write_file(cards() / "Card 2.bin", "two");
    data_->refresh();

    // newCard writes no file. It makes the next free name, Card 3, the held card, so the list
    // stays at two.
    data_->newCard();
    QCOMPARE(settings_->card(), QString("Card 3"));
    QCOMPARE(messages(), QStringList{"ok: Card 3 will be saved when the game gives you a new card."});
    QCOMPARE(data_->cards(), QStringList({"Card 1", "Card 2"}));

    // Renaming the held card moves the settings with it; renaming another does not.
    settings_->setCard("Card 1");
    // Blanks around the new name are dropped before it is used.
    QVERIFY(data_->renameCard("Card 1", "  Mine  "));
    QCOMPARE(settings_->card(), QString("Mine"));
    QVERIFY(data_->renameCard("Card 2", "Yours"));
    QCOMPARE(settings_->card(), QString("Mine"));
    QVERIFY(messages().isEmpty());  // a rename that works says nothing
    QVERIFY(!data_->renameCard("Mine", "Yours"));
    QCOMPARE(messages(), QStringList{"error: There is already a card called \"Yours\"."});

    data_->duplicateCard("Mine");
    data_->deleteCard("Yours");
    const fs::path outside = fs::path(dir_->path().toStdString()) / "saved.bin";
    data_->exportCard("Mine", QUrl::fromLocalFile(qtext(outside)));
    write_file(fs::path(dir_->path().toStdString()) / "Found.bin", "found");
    data_->importCard(QUrl::fromLocalFile(dir_->filePath("Found.bin")));
    data_->deleteCard("../../settings");
    // Each action reports once, in the order it was called. The last is refused by name, so
    // settings.toml survives.
    QCOMPARE(messages(), QStringList({"ok: Copied to Mine (copy).", "ok: Yours deleted.",
                                      "ok: Mine saved.", "ok: Added the card Found.",
                                      "error: \"../../settings\" Invalid card name."}));
    QCOMPARE(data_->cards(), QStringList({"Found", "Mine", "Mine (copy)"}));
    QCOMPARE(read_file(outside), std::string("one"));
    QVERIFY(fs::exists(user() / "settings.toml"));
  }

  // While a game runs it may be using the cards and game data: only saving a card,
  // backing up and deleting a backup are allowed.
  void refusalsWhileAGameRuns() {
    write_file(cards() / "Card 1.bin", "one");
    write_file(user() / "backup_GZXE01.bin", "records");
    data_->backUp();
    const QString backup = backup_name(0);
    messages();
    os::FileLock game;
    // Holding this lock file is what marks the game as running. locked() turns true only after a
    // delay, hence QTRY.
    QCOMPARE(game.try_lock(user() / ".lock-GZXE01"), os::FileLock::Result::Taken);
    QTRY_VERIFY(data_->locked());

    const fs::path source = fs::path(dir_->path().toStdString()) / "In.bin";
    write_file(source, "in");
    const QString held = settings_->card();
    QSignalSpy changed(data_.get(), &UserData::changed);
    QVERIFY(!data_->renameCard("Card 1", "Other"));
    data_->newCard();
    data_->duplicateCard("Card 1");
    data_->deleteCard("Card 1");
    data_->importCard(QUrl::fromLocalFile(qtext(source)));
    data_->restoreBackup(backup);
    data_->resetGameData();
    // Refused actions are silent: no changed signal, no message, and neither the cards nor the
    // held card move.
    QCOMPARE(changed.count(), 0);
    QVERIFY(messages().isEmpty());
    QCOMPARE(data_->cards(), QStringList{"Card 1"});
    QCOMPARE(settings_->card(), held);
    QVERIFY(fs::exists(user() / "backup_GZXE01.bin"));
    QCOMPARE(data_->backups().size(), 1);

    // Saving a card, backing up and deleting a backup still run while locked, each with its own
    // message.
    data_->exportCard("Card 1", QUrl::fromLocalFile(dir_->filePath("out.bin")));
    data_->backUp();
    QCOMPARE(data_->backups().size(), 2);
    data_->deleteBackup(backup);
    QCOMPARE(messages(), QStringList({"ok: Card 1 saved.", "ok: Backed up as " + backup_name(0) + ".",
                                      "ok: Backup deleted."}));
    QCOMPARE(data_->backups().size(), 1);
  }

  // A restore replaces settings.toml, controls.toml and launcher.toml on disk: the
  // objects that hold them must read them again, or their next save writes the old
  // values back.
  void restoreBringsBackTheSettingsInForce() {
    settings_->setCard("Saved card");
    controls_->setBackgroundInput(true);
    launcher_->setOnLaunch(Launcher::Close);
    write_file(cards() / "Card 1.bin", "one");
    data_->backUp();
    const QString backup = backup_name(0);
    QCOMPARE(messages(), QStringList{"ok: Backed up as " + backup + "."});

    settings_->setCard("Later card");
    controls_->setBackgroundInput(false);
    launcher_->setOnLaunch(Launcher::Minimize);
    fs::remove(cards() / "Card 1.bin");
    data_->restoreBackup(backup);
    QCOMPARE(messages(), QStringList{"ok: Restored " + backup +
                                     " (Previous files backed up automatically)."});
    QCOMPARE(settings_->card(), QString("Saved card"));
    QVERIFY(controls_->backgroundInput());
    QCOMPARE(launcher_->onLaunch(), int(Launcher::Close));
    // Writing launcher.toml and reading it back shows the launcher itself took the restored value.
    launcher_->save_prefs();
    launcher::LauncherPrefs prefs;
    QVERIFY(launcher::read_prefs((user() / "launcher.toml").string(), &prefs, nullptr));
    QCOMPARE(prefs.on_launch, int(Launcher::Close));
    QCOMPARE(data_->cards(), QStringList{"Card 1"});
    // A restore first backs up the current files. That backup is the newest, so it is row 0.
    QCOMPARE(data_->backups().size(), 2);
    QVERIFY(backup_name(0).endsWith(" before restoring"));

    data_->restoreBackup("..");
    QCOMPARE(messages(), QStringList{"error: There is no backup called \"..\"."});
  }

  void resetAndDeleteBackup() {
    // Both files exist so hasGameData is true before the reset. The reset backs up first, under a
    // name ending in the game id.
    write_file(user() / "tribackup_GZXE01.bin", "t");
    write_file(user() / "backup_GZXE01.bin", "b");
    data_->refresh();
    QVERIFY(data_->hasGameData());
    data_->resetGameData();
    QCOMPARE(messages(), QStringList{"ok: Reset Game data (Backup created beforehand)."});
    QVERIFY(!data_->hasGameData());
    QCOMPARE(data_->backups().size(), 1);
    QVERIFY(backup_name(0).endsWith(" before resetting GZXE01"));

    data_->deleteBackup(backup_name(0));
    QCOMPARE(messages(), QStringList{"ok: Backup deleted."});
    QVERIFY(data_->backups().isEmpty());
    // An empty name gets its own message instead of a failed lookup.
    data_->deleteBackup("");
    QCOMPARE(messages(), QStringList{"error: No backup selected"});
  }
};

QTEST_MAIN(UserDataTest)
#include "user_data_test.moc"
