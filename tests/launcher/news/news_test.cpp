// The News object against a real HTTPS server on 127.0.0.1: entity tags and 304, the
// size bound, offline, the cache, local files, the setting and the seen list.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "launcher/core/launcher.h"
#include "launcher/core/prefs.h"
#include "launcher/news/news.h"
#include "launcher/update/updater.h"
#include "support/tls_server.h"

using launcher::News;
using launcher_testing::HttpResponse;

namespace {

namespace fs = std::filesystem;

const QByteArray kFeedPath = "/news.toml";
const QByteArray kReleasePath = "/repos/varnok/varnok/releases/latest";
// A release with a newer launcher and no package for this platform: offered, page only.
const QByteArray kRelease =
    R"({"tag_name": "v1.0.2", "html_url": "%1varnok/varnok/releases/tag/v1.0.2", "draft": false, "assets": []})";
const QString kOffer = "Varnok Launcher 1.0.2";

const QByteArray kFeedA =
    "[[news]]\nid = 'a'\ndate = 2024-05-01\ntitle = 'Spring cup'\ntag = 'event'\n"
    "[[news]]\nid = 'b'\ndate = 2024-06-01\ntitle = 'Version 1.0.5'\ntag = 'update'\nlink = 'https://varnok.example/'\n";
const QByteArray kFeedB = "[[news]]\nid = 'c'\ndate = 2024-07-01\ntitle = 'Summer'\n";

void write_file(const fs::path& path, const QByteArray& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

QByteArray read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

QStringList ids(const News& news) {
  QStringList out;
  for (const QVariant& item : news.items()) out << item.toMap().value("id").toString();
  return out;
}

HttpResponse ok(const QByteArray& body, const QByteArray& etag = {}) {
  HttpResponse r;
  r.body = body;
  if (!etag.isEmpty()) r.headers.append({"ETag", etag});
  return r;
}

HttpResponse status(int code) {
  HttpResponse r;
  r.status = code;
  return r;
}

// One home with its controller, Updater and News, made in start-up order.
struct Home {
  QTemporaryDir dir;
  fs::path home = fs::path(dir.path().toStdString());
  fs::path user = home / "user";
  std::unique_ptr<launcher::Launcher> controller;
  std::unique_ptr<launcher::Updater> updater;
  std::unique_ptr<News> news;

  explicit Home(bool games = true) {
    fs::create_directories(user);
    write_file(home / "CHANGELOG.md", "# Changes\n## Unreleased\n- soon\n## 1.0.5\n- Faster\n## 1.0.4\n- Older\n");
    launcher::Home record;
    record.home = home;
    record.user = user;
    record.is_package = true;
    record.package.version = "1.0.4";
    if (games) {
      launcher::HomeGame game;
      game.info.id = "VSMP01";
      record.games.push_back(game);
    }
    const QString prefs = games ? QString::fromStdString((user / "launcher.toml").string()) : QString();
    controller = std::make_unique<launcher::Launcher>(record, QString(), prefs);
  }
  void start(const QString& url) {
    controller->prefs().news_url = url.toStdString();
    updater = std::make_unique<launcher::Updater>();
    news = std::make_unique<News>();
  }
  ~Home() {
    news.reset();
    updater.reset();
    controller.reset();
  }
};

}  // namespace

class NewsTest : public QObject {
  Q_OBJECT

 private:
  launcher_testing::TlsServer* server_ = nullptr;
  HttpResponse next_;
  // Each test fetches its own address, so that a request still on its way from an
  // earlier test is never counted.
  int run_ = 0;
  QByteArray path() const { return kFeedPath + "?" + QByteArray::number(run_); }
  QString feed() const { return server_->origin() + QString::fromLatin1(path().mid(1)); }
  QList<launcher_testing::HttpRequest> fetches() const { return server_->requests(path()); }
  // Refreshes and waits until the reply has been handled.
  bool refreshed(News& news) {
    QSignalSpy spy(&news, &News::changed);
    const auto before = fetches().size();
    news.refresh();
    return spy.wait(15000) && fetches().size() == before + 1;
  }

 private slots:
  void initTestCase() {
    QVERIFY(launcher_testing::trust_test_certificate());
    server_ = new launcher_testing::TlsServer;
    QVERIFY(server_->listening());
    qputenv("VARNOK_RELEASE_ORIGIN", server_->origin().toUtf8());
    server_->serve(kFeedPath, [this](const launcher_testing::HttpRequest&) { return next_; });
    server_->serve(kReleasePath, ok(QString::fromLatin1(kRelease).arg(server_->origin()).toUtf8()));
  }
  void cleanupTestCase() { delete server_; }
  void init() { ++run_; }

  void fetchesWithEntityTagsAndKeepsTheCache() {
    Home h;
    next_ = ok(kFeedA, "\"v1\"");
    h.start(feed());
    News& news = *h.news;
    QTRY_COMPARE_WITH_TIMEOUT(ids(news), (QStringList{"b", "a"}), 15000);
    QCOMPARE(read_file(h.user / "news.toml"), kFeedA);
    QCOMPARE(news.unread(), 2);
    QCOMPARE(news.items()[0].toMap().value("tag").toString(), QString("update"));
    const auto first = fetches().value(0);
    QCOMPARE(first.headers.value("user-agent"), QByteArray("Varnok-Launcher/1.0.1"));
    QVERIFY(!first.headers.contains("if-none-match"));
    QTRY_COMPARE_WITH_TIMEOUT(h.updater->name(), kOffer, 15000);  // each fetch lets the release check go first

    next_ = status(304);
    QVERIFY(refreshed(news));
    QCOMPARE(fetches().last().headers.value("if-none-match"), QByteArray("\"v1\""));
    QCOMPARE(ids(news), (QStringList{"b", "a"}));
    QVERIFY(!news.offline());

    next_ = status(500);
    QVERIFY(refreshed(news));
    QVERIFY(news.offline());
    QCOMPARE(ids(news), (QStringList{"b", "a"}));

    // A page that is not a feed changes nothing: not the items, the cache, the tag or offline.
    next_ = ok("<html><body>Service unavailable</body></html>", "\"html\"");
    QVERIFY(refreshed(news));
    QVERIFY(news.offline());
    QCOMPARE(ids(news), (QStringList{"b", "a"}));
    QCOMPARE(read_file(h.user / "news.toml"), kFeedA);

    next_ = status(304);
    QVERIFY(refreshed(news));
    QCOMPARE(fetches().last().headers.value("if-none-match"), QByteArray("\"v1\""));
    QVERIFY(!news.offline());

    // A reply without a tag makes the next request unconditional.
    next_ = ok(kFeedB);
    QVERIFY(refreshed(news));
    QCOMPARE(ids(news), QStringList{"c"});
    QCOMPARE(read_file(h.user / "news.toml"), kFeedB);
    QVERIFY(refreshed(news));
    QVERIFY(!fetches().last().headers.contains("if-none-match"));
  }

  void boundsTheFeedSize_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("262,144 bytes") << 262144 << true;
    QTest::newRow("262,145 bytes") << 262145 << false;
  }
  void boundsTheFeedSize() {
    QFETCH(int, size);
    QFETCH(bool, accepted);
    Home h;
    write_file(h.user / "news.toml", kFeedB);
    QByteArray body = kFeedA + "#";
    body += QByteArray(size - body.size() - 1, 'x') + "\n";
    QCOMPARE(body.size(), size);
    next_ = ok(body);
    h.start(feed());
    QCOMPARE(ids(*h.news), QStringList{"c"});  // the cache, before the network answers
    QSignalSpy spy(h.news.get(), &News::changed);
    QVERIFY(spy.wait(15000));
    QCOMPARE(h.news->offline(), !accepted);
    QCOMPARE(ids(*h.news), accepted ? (QStringList{"b", "a"}) : QStringList{"c"});
    QCOMPARE(read_file(h.user / "news.toml"), accepted ? body : kFeedB);
  }

  void readsTheCacheOnlyInAHomeWithGames() {
    {
      // No feed address: the cache alone, and only the release check goes out.
      Home h;
      write_file(h.user / "news.toml", kFeedA);
      h.start(QString());
      QCOMPARE(ids(*h.news), (QStringList{"b", "a"}));
      QCOMPARE(h.news->whatsNewTitle(), QString("What's new in Varnok 1.0.5"));
      QCOMPARE(h.news->whatsNew(), QString("- Faster"));
      QTRY_COMPARE_WITH_TIMEOUT(h.updater->name(), kOffer, 15000);
      QVERIFY(fetches().isEmpty());
      QVERIFY(!h.news->offline());
    }
    {
      // Without games there is no cache: none is read, none is written.
      Home h(false);
      write_file(h.user / "news.toml", kFeedB);
      next_ = ok(kFeedA);
      h.start(feed());
      QVERIFY(ids(*h.news).isEmpty());
      QTRY_COMPARE_WITH_TIMEOUT(ids(*h.news), (QStringList{"b", "a"}), 15000);
      QCOMPARE(read_file(h.user / "news.toml"), kFeedB);
    }
  }

  void readsLocalFilesAndSkipsOtherSchemes() {
    Home h;
    const fs::path local = h.home / "feed.toml";
    write_file(local, kFeedA);
    h.start(QUrl::fromLocalFile(QString::fromStdString(local.string())).toString());
    QCOMPARE(ids(*h.news), (QStringList{"b", "a"}));
    QVERIFY(!fs::exists(h.user / "news.toml"));

    QSignalSpy spy(h.news.get(), &News::changed);
    fs::remove(local);
    h.news->refresh();
    QCOMPARE(spy.size(), 1);  // a missing file still announces itself
    QCOMPARE(ids(*h.news), (QStringList{"b", "a"}));

    next_ = ok(kFeedB);
    h.controller->prefs().news_url = feed().replace("https:", "http:").toStdString();
    h.news->refresh();
    QCOMPARE(spy.size(), 1);
    h.controller->prefs().news_url = feed().replace("https:", "HTTPS:").toStdString();
    QVERIFY(refreshed(*h.news));
    QCOMPARE(fetches().size(), 1);  // the http one never went out
    QCOMPARE(ids(*h.news), QStringList{"c"});
  }

  void followsTheNewsSetting() {
    Home h;
    h.controller->prefs().news_enabled = false;
    next_ = ok(kFeedA);
    h.start(feed());
    h.news->refresh();
    QSignalSpy news_changed(h.news.get(), &News::changed);
    QSignalSpy offer_changed(h.updater.get(), &launcher::Updater::changed);
    h.news->setEnabled(true);
    QCOMPARE(news_changed.size(), 1);
    QCOMPARE(offer_changed.size(), 1);
    QCOMPARE(h.updater->name(), QString());  // no release check was made while off
    launcher::LauncherPrefs saved;
    saved.news_enabled = false;
    QVERIFY(launcher::read_prefs((h.user / "launcher.toml").string(), &saved, nullptr));
    QVERIFY(saved.news_enabled);
    QTRY_COMPARE_WITH_TIMEOUT(ids(*h.news), (QStringList{"b", "a"}), 15000);
    // Nothing went out while the setting was off: one fetch, after it, and the offer.
    QCOMPARE(fetches().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(h.updater->name(), kOffer, 15000);
    // Switched off, the offer goes with the news; back on, it shows at once.
    h.news->setEnabled(false);
    QCOMPARE(h.updater->name(), QString());
    h.news->setEnabled(true);
    QCOMPARE(h.updater->name(), kOffer);
    const auto signals_before = news_changed.size();
    h.news->setEnabled(true);
    QCOMPARE(news_changed.size(), signals_before);  // an equal value changes nothing
  }

  void marksAllSeen() {
    Home h;
    const fs::path local = h.home / "feed.toml";
    write_file(local, kFeedA);
    h.controller->prefs().news_seen = {"gone"};
    h.start(QUrl::fromLocalFile(QString::fromStdString(local.string())).toString());
    QCOMPARE(h.news->unread(), 2);
    QSignalSpy spy(h.news.get(), &News::changed);
    h.news->markAllSeen();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(h.news->unread(), 0);
    QVERIFY(!h.news->items()[0].toMap().value("unread").toBool());
    launcher::LauncherPrefs saved;
    QVERIFY(launcher::read_prefs((h.user / "launcher.toml").string(), &saved, nullptr));
    QCOMPARE(saved.news_seen, (std::set<std::string>{"a", "b"}));

    fs::remove(h.user / "launcher.toml");
    h.news->markAllSeen();
    QCOMPARE(spy.size(), 1);
    QVERIFY(!fs::exists(h.user / "launcher.toml"));

    // An entry that left the feed was forgotten: back again, it is unread.
    write_file(local, kFeedA + "[[news]]\nid = 'gone'\ndate = 2024-01-01\ntitle = 'Back'\n");
    h.news->refresh();
    QCOMPARE(h.news->unread(), 1);
  }
};

QTEST_GUILESS_MAIN(NewsTest)
#include "news_test.moc"
