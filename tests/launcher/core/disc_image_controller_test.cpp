// The controller with disc images: the rows a scan fills and the order of its signals,
// adding an image, and checking images against known dumps with the verdicts kept in
// launcher.toml.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/images.h"
#include "image_fixture.h"
#include "launcher/core/launcher.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

using image_fixture::settled;
using image_fixture::text;
using launcher::Launcher;
namespace fs = std::filesystem;

namespace {

// The controller with its scan's result open to the test, to hand it an old one.
class OpenLauncher : public Launcher {
 public:
  using Launcher::apply_scan;
  using Launcher::Launcher;
};

// Returns a reference into the model's rows, so it is read fresh after each step rather than kept
// across a scan that may replace the rows.
const launcher::GameRow& row(Launcher& controller, int index) { return controller.games()->rows()[index]; }

}  // namespace

// init places an image_fixture::Package under root/pkg; make loads it with launcher.toml under the
// package's user folder. Known dumps are set right after construction, and the first scan's checks
// already use them, as verdictsAreCheckedKeptAndReused shows. The disc image checks here run in
// the background; settled waits for them before asserting.
class DiscImageControllerTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<image_fixture::Package> package_;

  fs::path root() const { return dir_->path().toStdString(); }
  fs::path user() const { return package_->root() / "user"; }
  QString prefs() const { return text(user() / "launcher.toml"); }
  // Null keeps the controller's built-in table of known dumps.
  std::unique_ptr<Launcher> make(const launcher::KnownDumps* dumps = nullptr) {
    auto controller = std::make_unique<Launcher>(package_->load(), "", prefs());
    if (dumps) controller->set_known_dumps(*dumps);
    return controller;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    package_ = std::make_unique<image_fixture::Package>(root() / "pkg");
  }

  void aScanFillsTheRowsBeforeItSaysItIsDone() {
    // One image in ISO, one in the private folder: the scan finds both. The .rvz is not read; it
    // only adds a line to skippedImages. Installing game 1 at 1.0.3 instead of kVersion makes its
    // row OutOfDate.
    package_->write_image(package_->root() / "ISO" / "tl1.iso", 0);
    package_->write_image(package_->root() / "private" / "tl2.iso", 1);
    testing_support::write_text(package_->root() / "ISO" / "tl1.rvz", "compressed");
    package_->install(0, image_fixture::kVersion);
    package_->install(1, "1.0.3");
    Launcher controller(package_->load(), "", prefs());
    QVERIFY(settled(controller));
    QCOMPARE(row(controller, 0).gameState, int(Launcher::Ready));
    QCOMPARE(row(controller, 0).image, text(package_->root() / "ISO" / "tl1.iso"));
    QCOMPARE(row(controller, 1).gameState, int(Launcher::OutOfDate));
    QCOMPARE(controller.skippedImages(),
             QStringList{"tl1.rvz: a compressed image; convert it to .iso with Dolphin (see ISO/README.txt)"});
    QCOMPARE(row(controller, 0).heroes, QStringList{text(user() / "art" / "GZXE01" / "hero_1a.png")});

    // Start-up's --play reads the current row when the scan says it is done.
    fs::remove(package_->root() / "varnok-tl1");
    // With tl1's executable removed, the next scan changes row 0. The recorded order shows both
    // rows and currentChanged arrive before checking turns off, and the "done" entry already sees
    // row 0's new state.
    QStringList order;
    connect(controller.games(), &launcher::GameList::dataChanged, this,
            [&](const QModelIndex& index) { order << QString("row %1").arg(index.row()); });
    connect(&controller, &Launcher::currentChanged, this, [&] { order << "current"; });
    connect(&controller, &Launcher::verifyChanged, this, [&] { order << "verify"; });
    connect(&controller, &Launcher::checkingChanged, this, [&] {
      order << (controller.checking() ? QString("checking") : QString("done, state %1").arg(row(controller, 0).gameState));
    });
    controller.refresh();
    QVERIFY(settled(controller));
    QCOMPARE(order, (QStringList{"checking", "row 0", "row 1", "current", "done, state 1"}));
  }

  void anOlderScansResultOnlyEndsTheChecking() {
    package_->write_image(package_->root() / "ISO" / "tl1.iso", 0);
    // OpenLauncher exposes apply_scan so a result can be handed in with scan number 0.
    OpenLauncher controller(package_->load(), "", prefs());
    QVERIFY(settled(controller));
    // refresh starts a newer scan, so a result tagged 0 is stale. It only clears checking: the
    // rows keep their states, its image path and note are dropped, and skippedImages stays empty.
    controller.refresh();
    QSignalSpy checking(&controller, &Launcher::checkingChanged);
    controller.apply_scan(0, {{launcher::kReady, "/elsewhere.iso", "note"}, {launcher::kReady, "", ""}},
                          {"stale line"});
    QVERIFY(!controller.checking());
    QCOMPARE(checking.count(), 1);
    QCOMPARE(row(controller, 0).gameState, int(Launcher::NotBuilt));
    QCOMPARE(row(controller, 1).gameState, int(Launcher::NoImage));
    QCOMPARE(controller.skippedImages(), QStringList());
    QVERIFY(settled(controller));  // the latest scan's result still applies
    QCOMPARE(row(controller, 0).image, text(package_->root() / "ISO" / "tl1.iso"));
  }

  void anAddedImageIsRememberedForItsGame() {
    // The image lies outside the package and is for game 1, which has no image yet.
    const fs::path image = root() / "mine" / "tl2.iso";
    package_->write_image(image, 1);
    auto controller = make();
    QVERIFY(settled(*controller));
    // A picture from an earlier image; adding a new image must remove the game's whole art folder.
    testing_support::write_text(user() / "art" / "GZXE02" / "old.png", "from an older image");
    QSignalSpy messages(controller.get(), &Launcher::message);

    // addImage makes the image's game current, sends one non-error message, records the path in
    // images.toml and starts a scan at once; the scan then rebuilds the art folder.
    controller->addImage(QUrl::fromLocalFile(text(image)));
    QCOMPARE(controller->currentIndex(), 1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Tarnello 2: disc image added."));
    QCOMPARE(messages[0][1].toBool(), false);
    QCOMPARE(app::remembered_image(user(), "GZXE02"), image.string());
    QVERIFY(!fs::exists(user() / "art" / "GZXE02"));  // the old image's pictures are gone
    QVERIFY(controller->checking());

    QVERIFY(settled(*controller));
    QCOMPARE(row(*controller, 1).image, text(image));
    QCOMPARE(row(*controller, 1).gameState, int(Launcher::NotBuilt));
    QVERIFY(fs::exists(user() / "art" / "GZXE02" / "art.toml"));  // made again for the new image
    QVERIFY(!fs::exists(user() / "art" / "GZXE02" / "old.png"));

    // An image of no game's header but with a game's executable is that game's.
    const fs::path renamed = root() / "mine" / "renamed.iso";
    // The header id ZZZZ99 matches no game, but the main.dol is game 0's, so the image is matched
    // by its executable and goes to row 0.
    testing_support::write_bytes(renamed, package_->image_bytes("ZZZZ99", package_->game(0).dol));
    controller->addImage(QUrl::fromLocalFile(text(renamed)));
    QCOMPARE(controller->currentIndex(), 0);
    QCOMPARE(messages.last()[0].toString(), QString("Tarnello: disc image added."));
    QCOMPARE(app::remembered_image(user(), "GZXE01"), renamed.string());
  }

  void aRefusedImageIsShownOnTheRightRow() {
    const std::vector<std::uint8_t> other_dol = testing_support::make_dol({testing_support::pattern(64, 9)});
    const std::string found = image_fixture::sha1_hex(other_dol.data(), other_dol.size());
    const std::string needed = image_fixture::sha1_hex(package_->game(0).dol.data(), package_->game(0).dol.size());
    testing_support::write_bytes(root() / "wrong.iso", package_->image_bytes("GZXE01", other_dol));
    testing_support::write_bytes(root() / "foreign.iso", package_->image_bytes("GALE01", other_dol));
    testing_support::write_text(root() / "text.iso", std::string(4096, 't'));
    testing_support::write_text(root() / "packed.rvz", "compressed");
    // row is where the error must appear and which row becomes current; error is both the row's
    // imageError and the message text.
    struct Refusal {
      QUrl url;
      int row;  // the current row is 1 before each
      QString error;
    };
    // Only wrong.iso carries a supported header id (GZXE01), so it alone moves the current row to
    // 0; the others match no game and stay on row 1.
    const Refusal refusals[] = {
        {QUrl::fromLocalFile(text(root() / "wrong.iso")), 0,
         QString::fromStdString("This is Tarnello, but not a release Varnok supports: its main.dol has the SHA-1 " +
                                found + ", and Varnok needs " + needed + ".")},
        {QUrl::fromLocalFile(text(root() / "foreign.iso")), 1,
         "This is GALE01, not a game Varnok supports (Tarnello 1 or TL 2)."},
        {QUrl::fromLocalFile(text(root() / "text.iso")), 1, "Not a GameCube or Triforce disc image."},
        {QUrl::fromLocalFile(text(root() / "packed.rvz")), 1,
         "A compressed image; convert it to .iso with Dolphin (see ISO/README.txt)."},
        {QUrl::fromLocalFile(text(root() / "missing.iso")), 1, "No such file."},
        {QUrl("https://example.com/tl1.iso"), 1, "No such file."},
    };
    auto controller = make();
    QVERIFY(settled(*controller));
    // Current is reset to 1 before each refusal, so the expected switch count in the last check
    // depends only on the refusal's row.
    for (const Refusal& refusal : refusals) {
      controller->setCurrentIndex(1);
      QSignalSpy messages(controller.get(), &Launcher::message);
      QSignalSpy current(controller.get(), &Launcher::currentChanged);
      controller->addImage(refusal.url);
      QCOMPARE(controller->currentIndex(), refusal.row);
      QCOMPARE(row(*controller, refusal.row).imageError, refusal.error);
      QCOMPARE(messages.count(), 1);
      QCOMPARE(messages[0][0].toString(), refusal.error);
      QCOMPARE(messages[0][1].toBool(), true);
      QVERIFY(!controller->checking());
      // A refused image is never recorded and never starts a scan.
      QVERIFY(!fs::exists(user() / "images.toml"));

      // The second dismissal finds no error left and emits nothing, so only one dismissal counts.
      controller->dismissImageError(refusal.row);
      controller->dismissImageError(refusal.row);
      QCOMPARE(row(*controller, refusal.row).imageError, QString());
      QCOMPARE(current.count(), (refusal.row == 1 ? 1 : 2) + 1);  // the switch, the error, one dismissal
    }

    // images.toml that cannot be written: the writer's sentence, on the game's row.
    testing_support::write_text(root() / "blocked", "a file where the user folder must be");
    // The package's user folder lies under a plain file, so writing images.toml fails; the
    // writer's text lands on row 1, the row for tl2's game.
    Launcher blocked(package_->load(root() / "blocked" / "user"), "", "");
    package_->write_image(root() / "tl2.iso", 1);
    blocked.addImage(QUrl::fromLocalFile(text(root() / "tl2.iso")));
    QCOMPARE(row(blocked, 1).imageError, "cannot write " + text(root() / "blocked" / "user" / "images.toml"));
  }

  void verdictsAreCheckedKeptAndReused() {
    const fs::path tl1 = package_->root() / "ISO" / "tl1.iso", tl2 = package_->root() / "ISO" / "tl2.iso";
    // 3u << 20 is 3,145,728 bytes per image. Both dumps are built from game 0's bytes, so tl1
    // matches GZXE01's dump while tl2 matches nothing and becomes DumpUnknown.
    package_->write_image(tl1, 0, 3u << 20);
    package_->write_image(tl2, 1, 3u << 20);
    const launcher::KnownDumps dumps{image_fixture::dump_of("GZXE01", package_->image_bytes(0, 3u << 20)),
                                     image_fixture::dump_of("GZXE02", package_->image_bytes(0, 3u << 20))};
    const QString unknown = "This image differs from a known good dump. Expect issues in game";
    {
      auto controller = make(&dumps);
      QSignalSpy messages(controller.get(), &Launcher::message);
      QVERIFY(settled(*controller));
      QCOMPARE(row(*controller, 0).dumpCheck, int(Launcher::DumpGood));
      QCOMPARE(row(*controller, 0).dumpName, QString("GZXE01 test dump"));
      QCOMPARE(row(*controller, 0).dumpNote, QString());
      QCOMPARE(row(*controller, 1).dumpCheck, int(Launcher::DumpUnknown));
      QCOMPARE(row(*controller, 1).dumpNote, unknown);
      // Only the unknown verdict is announced; a good one stays silent.
      QCOMPARE(messages.count(), 1);
      QCOMPARE(messages[0][0].toString(), "Tarnello 2: Disc image is not a known good dump. " + unknown);
      QCOMPARE(messages[0][1].toBool(), true);
    }
    launcher::LauncherPrefs stored;
    // Each verdict is stored under its game id with the image path, size, modification time and a
    // verdict word; size 3u << 20 confirms the stored size.
    QVERIFY(launcher::read_prefs(prefs().toStdString(), &stored, nullptr));
    QCOMPARE(stored.image_checks.size(), std::size_t{2});
    const launcher::ImageCheck first = stored.image_checks["GZXE01"];
    QCOMPARE(first.image, tl1.string());
    QCOMPARE(first.size, std::uint64_t{3u << 20});
    QCOMPARE(first.verdict, std::string("good"));
    QVERIFY(first.modified != 0);

    // After a restart the verdicts come from launcher.toml; nothing is read again.
    auto again = make(&dumps);
    QSignalSpy checks(again.get(), &Launcher::verifyChanged);
    QSignalSpy messages(again.get(), &Launcher::message);
    QVERIFY(settled(*again));
    QCOMPARE(row(*again, 0).dumpCheck, int(Launcher::DumpGood));
    QCOMPARE(row(*again, 1).dumpNote, unknown);
    QCOMPARE(checks.count(), 0);
    QCOMPARE(messages.count(), 0);

    // A touched image is checked again at the next scan.
    fs::last_write_time(tl1, fs::last_write_time(tl1) + std::chrono::seconds(5));
    again->refresh();
    QVERIFY(QTest::qWaitFor([&] { return checks.count() > 0; }, 20000));
    QVERIFY(settled(*again));
    QCOMPARE(row(*again, 0).dumpCheck, int(Launcher::DumpGood));
    QCOMPARE(messages.count(), 0);
    QVERIFY(launcher::read_prefs(prefs().toStdString(), &stored, nullptr));
    QVERIFY(stored.image_checks["GZXE01"].modified != first.modified);

    // checkImage forgets the verdict and checks again, and a bad one is announced again.
    again->checkImage(1);
    QCOMPARE(row(*again, 1).dumpCheck, int(Launcher::NotChecked));
    QCOMPARE(again->verifyingId(), QString("GZXE02"));
    again->checkImage(0);  // while a check runs
    QCOMPARE(row(*again, 0).dumpCheck, int(Launcher::DumpGood));
    QVERIFY(settled(*again));
    QCOMPARE(row(*again, 1).dumpCheck, int(Launcher::DumpUnknown));
    QCOMPARE(messages.count(), 1);
  }

  void progressIsPostedOnWholePercentsOnly() {
    const fs::path tl1 = package_->root() / "ISO" / "tl1.iso";
    // 40u << 20 is 41,943,040 bytes, large enough for several 16 MiB pieces.
    package_->write_image(tl1, 0, 40u << 20);
    const launcher::KnownDumps dumps{image_fixture::dump_of("GZXE01", package_->image_bytes(0, 40u << 20))};
    auto controller = make(&dumps);
    QList<double> progress;
    connect(controller.get(), &Launcher::verifyChanged, this, [&] {
      if (!controller->verifyingId().isEmpty()) progress << controller->verifyProgress();
    });
    QVERIFY(settled(*controller));
    // The digest reads pieces of 16 MiB from byte 64 on: one post for each.
    const double size = 40 << 20;
    QCOMPARE(progress, (QList<double>{0, (64 + (16 << 20)) / size, (64 + (32 << 20)) / size, 1}));
    QCOMPARE(row(*controller, 0).dumpCheck, int(Launcher::DumpGood));
  }

  void anImageWithoutAKnownDumpIsOnlyLogged() {
    const fs::path tl1 = package_->root() / "ISO" / "tl1.iso";
    package_->write_image(tl1, 0);
    const QString warning = "checking " + text(tl1) + ": there is no known dump of GZXE01 to check against";
    // Marks the controller's qWarning as expected, so it is matched rather than shown as a stray
    // warning.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    auto controller = make();  // the built-in table
    QSignalSpy messages(controller.get(), &Launcher::message);
    QVERIFY(settled(*controller));
    QCOMPARE(row(*controller, 0).dumpCheck, int(Launcher::NotChecked));
    QCOMPARE(messages.count(), 0);

    // Not tried again by the next scan, only when asked for.
    QSignalSpy checks(controller.get(), &Launcher::verifyChanged);
    controller->refresh();
    QVERIFY(settled(*controller));
    QCOMPARE(checks.count(), 0);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // An explicit request checks again despite that, sets verifyingId, and repeats the same
    // warning but sends no message.
    controller->checkImage(0);
    QCOMPARE(controller->verifyingId(), QString("GZXE01"));
    QVERIFY(settled(*controller));
    QCOMPARE(messages.count(), 0);
    launcher::LauncherPrefs stored;
    QVERIFY(launcher::read_prefs(prefs().toStdString(), &stored, nullptr));
    QVERIFY(stored.image_checks.empty());
  }
};

QTEST_GUILESS_MAIN(DiscImageControllerTest)
#include "disc_image_controller_test.moc"
