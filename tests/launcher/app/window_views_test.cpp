// The real Varnok program on a home of two games with their pictures, started on each
// view with --screenshot-ui and with --smoke-test, on the platform the test runs on
// (offscreen: the software scene graph; xcb under xvfb-run: OpenGL). Each picture is
// read where that is cheap: which page and tab show, the game's pictures, the settings
// dialog's page, the notice of a folder that is not a package.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include "window_home.h"

namespace {

struct Run {
  int code = -1;
  QString err;
};

QProcessEnvironment environment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("VARNOK_LAUNCHER");
  // The release check goes to a closed port rather than to the real feed.
  environment.insert("VARNOK_RELEASE_ORIGIN", "https://127.0.0.1:9/");
  return environment;
}

QProcess* start(const QStringList& arguments) {
  auto* process = new QProcess;
  process->setProcessEnvironment(environment());
  process->start(VARNOK_PROGRAM, arguments);
  return process;
}

Run finish(QProcess* process) {
  Run run;
  if (!process->waitForFinished(60000)) process->kill();
  process->waitForFinished();
  if (process->exitStatus() == QProcess::NormalExit) run.code = process->exitCode();
  run.err = QString::fromUtf8(process->readAllStandardError());
  delete process;
  return run;
}

bool near(QRgb pixel, std::uint32_t rgb, int tolerance = 6) {
  return std::abs(qRed(pixel) - int(rgb >> 16)) <= tolerance && std::abs(qGreen(pixel) - int((rgb >> 8) & 0xFF)) <= tolerance &&
         std::abs(qBlue(pixel) - int(rgb & 0xFF)) <= tolerance;
}

// The pixels of one colour inside `area`: how many, and the box around them.
struct Found {
  int count = 0;
  QRect box;
};

template <typename Match>
Found find_where(const QImage& image, QRect area, Match match) {
  Found found;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (match(image.pixel(x, y))) {
        ++found.count;
        found.box |= QRect(x, y, 1, 1);
      }
  return found;
}

Found find(const QImage& image, QRect area, std::uint32_t rgb) {
  return find_where(image, area, [rgb](QRgb pixel) { return near(pixel, rgb); });
}

// How much greener than red the backdrop is at the top right of the page area, where
// the scrims over the hero picture are thinnest: Tarnello's first hero picture is
// blue-green, the window's own colour nearly grey.
double tint(const QImage& image) {
  const QRect area(1100, 60, 100, 60);
  double sum = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) sum += qGreen(image.pixel(x, y)) - qRed(image.pixel(x, y));
  return sum / (area.width() * area.height());
}

// Places in a 1280 × 760 window: the rail is 96 px wide; the game page's header lies
// 48 px in from the page area's sides, the logo 36 px below its top and the tab row
// under it.
const QRect kRail(0, 0, 96, 760);
const QRect kPages(96, 0, 1184, 760);
const QRect kLogo(144, 36, 480, 120);
const QRect kTabRow(144, 160, 600, 70);
// The settings dialog, 980 × 696 in the middle, and its page list down its left side.
const QRect kPageList(150, 32, 220, 696);

constexpr std::uint32_t kChalk = 0xF2F4F8;
constexpr std::uint32_t kDim = 0x98A3B6;
constexpr std::uint32_t kMarquee = 0xFFC629;
constexpr double kAsphaltTint = 0x23 - 0x1D;  // Theme.asphalt, #1D2331

}  // namespace

enum class Shows { Home, Play, Saves, Dx, Settings };
Q_DECLARE_METATYPE(Shows)

class WindowViewsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString home_;
  QHash<QString, QImage> pictures_;
  double play_tint_ = 0;  // the backdrop's tint behind the Play tab, not darkened

  // A picture and a smoke test of one view, both run at once.
  QImage shoot(const QString& home, const QString& view) {
    const QString picture = dir_.filePath(QString(view).replace('/', '-') + "-" + QFileInfo(home).fileName() + ".png");
    QStringList arguments{"--home", home};
    if (!view.isNull()) arguments << "--view" << view;
    QProcess* shot = start(arguments + QStringList{"--screenshot-ui", picture});
    QProcess* smoke = start(arguments + QStringList{"--smoke-test"});
    const Run smoked = finish(smoke), shown = finish(shot);
    [&] {
      QVERIFY2(smoked.code == 0, qPrintable(smoked.err));
      QVERIFY2(shown.code == 0, qPrintable(shown.err));
      // A warning of a document names the document.
      QVERIFY2(!shown.err.contains(".qml"), qPrintable(shown.err));
    }();
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    home_ = dir_.filePath("home");
    std::string error;
    QVERIFY2(window_home::make(home_.toStdString(), &error), error.c_str());
  }

  void views_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<Shows>("shows");
    // The game page first: the darker backdrops of Home and the saves tab are measured
    // against the Play tab's.
    QTest::newRow("play") << "play" << Shows::Play;
    QTest::newRow("saves") << "saves" << Shows::Saves;
    QTest::newRow("home") << "home" << Shows::Home;
    QTest::newRow("no view") << QString() << Shows::Home;
    QTest::newRow("news") << "news" << Shows::Home;
    QTest::newRow("PLAY (the rule is case-sensitive)") << "PLAY" << Shows::Home;
    QTest::newRow("dx") << "dx" << Shows::Dx;
    QTest::newRow("settings") << "settings" << Shows::Settings;
    QTest::newRow("settings/linked-cabinets") << "settings/linked-cabinets" << Shows::Settings;
    QTest::newRow("settings/controls/more") << "settings/controls/more" << Shows::Settings;
  }

  void views() {
    QFETCH(QString, view);
    QFETCH(Shows, shows);
    const QImage image = shoot(home_, view);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(image.size(), QSize(1280, 760));
    pictures_.insert(view, image);

    // Both games' tiles on the rail: Tarnello's as it is, Tarnello 2's faded (and greyed
    // under OpenGL) while it is not built; both under the settings dialog's shade.
    if (shows != Shows::Settings) {
      QVERIFY(find(image, kRail, window_home::kTile1).count > 2000);
      QVERIFY(find(image, kRail, window_home::kTile2).count < 100);
    }
    const Found logo1 = find(image, kPages, window_home::kLogo1), logo2 = find(image, kPages, window_home::kLogo2);
    const Found tab = find(image, kTabRow, kMarquee);
    // The backdrop darkened by `dim` over the Play tab's.
    auto darkened = [&](double dim) { return std::abs(tint(image) - ((1 - dim) * play_tint_ + dim * kAsphaltTint)) < 4; };
    switch (shows) {
      case Shows::Home:  // a card with its logo for each game
        QVERIFY(logo1.count > 2000);
        QVERIFY(logo2.count > 2000);
        QVERIFY2(darkened(0.55), qPrintable(QString::number(tint(image))));
        break;
      case Shows::Play:
      case Shows::Saves:
        // The chosen game's logo 120 px high at the header's left, with no other game's;
        // the tab's underline under "Play" or under "Saves & data".
        QVERIFY(near(image.pixel(kLogo.center()), window_home::kLogo1));
        QCOMPARE(logo1.box, kLogo);
        QCOMPARE(logo2.count, 0);
        QVERIFY(tab.count > 30);
        QCOMPARE(tab.box.height(), 3);
        if (shows == Shows::Play) {
          QCOMPARE(tab.box.left(), kLogo.left());
          play_tint_ = tint(image);  // Tarnello's hero picture, not darkened
          QVERIFY2(play_tint_ > 40, qPrintable(QString::number(play_tint_)));
        } else {
          QVERIFY(tab.box.left() > kLogo.left() + 40);
          QVERIFY2(darkened(0.7), qPrintable(QString::number(tint(image))));
          for (std::uint32_t shot : window_home::kShots) QVERIFY(find(image, kPages, shot).count > 5000);
        }
        break;
      case Shows::Dx:  // no game's pictures on the page, nor its backdrop
        // A logo covers thousands of pixels; a few of its colour can come from the edges
        // of other things drawn under OpenGL.
        QVERIFY2(logo1.count + logo2.count < 50, qPrintable(QString::number(logo1.count + logo2.count)));
        QVERIFY2(darkened(1), qPrintable(QString::number(tint(image))));
        QCOMPARE(tab.count, 0);
        break;
      case Shows::Settings: {
        // The page list marks the page shown with a marquee bar, one entry of 44 px per
        // page: Video first, Linked cabinets fifth, Controls sixth.
        const Found bar = find(image, kPageList, kMarquee);
        QVERIFY(bar.count >= 30);
        QVERIFY(bar.box.width() <= 4);
        const QRect first = find(pictures_.value("settings"), kPageList, kMarquee).box;
        const int index = view.startsWith("settings/controls") ? 5 : view.startsWith("settings/linked") ? 4 : 0;
        QCOMPARE(bar.box.center().y() - first.center().y(), 44 * index);
        break;
      }
    }
  }

  void aFolderThatIsNotAPackageShowsTheNoticeInPlaceOfEveryPage() {
    const QString stray = dir_.filePath("stray");
    QVERIFY(QDir().mkpath(stray));
    for (const QString& view : {QString("play"), QString("dx")}) {
      const QImage image = shoot(stray, view);
      if (QTest::currentTestFailed()) return;
      // No game on the rail; the notice's heading and body, 620 px wide in the middle of
      // the page area, and nothing of the page asked for.
      QCOMPARE(find(image, kRail, window_home::kTile1).count, 0);
      const int left = 96 + (1184 - 620) / 2;
      const Found heading = find(image, kPages, kChalk);
      QVERIFY(heading.count > 200);
      QVERIFY2(std::abs(heading.box.left() - left) <= 4, qPrintable(QString::number(heading.box.left())));
      // The body's grey, loosely: OpenGL draws thin text lighter.
      const QRect below(96, heading.box.bottom() + 1, 1184, 760 - heading.box.bottom() - 1);
      const Found body = find_where(image, below, [](QRgb p) { return near(p, kDim, 40); });
      QVERIFY(body.count > 200);
      QVERIFY(std::abs(body.box.left() - left) <= 4);
      QVERIFY(body.box.right() <= left + 620);
      QCOMPARE(find(image, kPages, kMarquee).count, 0);
    }
  }
};

QTEST_GUILESS_MAIN(WindowViewsTest)
#include "window_views_test.moc"
