/*
 * Keeps the launcher's news list. The constructor shows the release notes and the cached feed at
 * once, then fetches the configured feed now and every 30 minutes. refresh reads a file: URL
 * directly or sends an https GET carrying the last ETag. onReply sorts the answer into unchanged
 * (304), offline (any error) or a new body, and applyFeed parses a body into items_ and emits
 * changed. A downloaded body is written to the cache only after applyFeed has accepted it. Read
 * state and the on/off switch live in the Launcher's prefs, so Launcher::instance must exist
 * before any method runs.
 */
#include "launcher/news/news.h"

#include <QFile>
#include <QJSEngine>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QVariantMap>

#include "launcher/core/launcher.h"
#include "launcher/news/news_body.h"
#include "launcher/news/release_notes.h"
#include "launcher/update/release.h"
#include "launcher/update/updater.h"
#include "os/utf8.h"

namespace launcher {
namespace {

// Qt gives up on a transfer that moves no data for this many milliseconds (10 s); the reply then
// finishes with an error and onReply sets offline_.
constexpr int kTransferTimeoutMs = 10000;
// 30 × 60 × 1000 = 1 800 000 ms between scheduled refreshes.
constexpr int kRefreshIntervalMs = 30 * 60 * 1000;

QString text_of(const std::filesystem::path& path) { return QString::fromStdString(os::utf8(path)); }

}  // namespace

News* News::instance = nullptr;

News::News(QObject* parent) : QObject(parent) {
  // create hands QML this pointer, so it must be set before the engine first asks for the
  // singleton.
  instance = this;
  network_.setTransferTimeout(kTransferTimeoutMs);
  timer_.setInterval(kRefreshIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &News::refresh);
  loadWhatsNew();
  // The last accepted feed shows at once; the fetch below replaces it when it answers.
  QFile cache(cachePath());
  // cachePath() is empty when the home has no games folder, and then no cache is read. At most
  // kNewsMaxBytes (262 144) bytes are read; a cache that does not parse only logs a warning and
  // leaves items_ empty.
  if (!cachePath().isEmpty() && cache.open(QIODevice::ReadOnly)) applyFeed(cache.read(kNewsMaxBytes));
  // The first fetch runs now rather than on the first timer tick; with news off it returns at
  // once.
  refresh();
  timer_.start();
}

News::~News() { instance = nullptr; }

News* News::create(QQmlEngine*, QJSEngine*) {
  // CppOwnership keeps the QML engine from deleting this object; the destructor clears instance
  // instead.
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

QVariantList News::items() const {
  const std::set<std::string>& seen = Launcher::instance->prefs().news_seen;
  QVariantList list;
  for (const NewsItem& item : items_) {
    QVariantMap map;
    map["id"] = QString::fromStdString(item.id);
    map["date"] = QString::fromStdString(item.date);
    map["title"] = QString::fromStdString(item.title);
    map["tag"] = QString::fromStdString(item.tag);
    map["link"] = QString::fromStdString(item.link);
    map["body"] = QString::fromStdString(item.body);
    map["pinned"] = item.pinned;
    // An item stays unread until markAllSeen stores its id in prefs().news_seen.
    map["unread"] = !seen.count(item.id);
    list.append(map);
  }
  return list;
}

int News::unread() const { return count_unread(items_, Launcher::instance->prefs().news_seen); }

bool News::enabled() const { return Launcher::instance->prefs().news_enabled; }

void News::setEnabled(bool enabled) {
  Launcher* launcher = Launcher::instance;
  if (enabled == launcher->prefs().news_enabled) return;
  launcher->prefs().news_enabled = enabled;
  launcher->save_prefs();
  emit changed();
  // The update offer is shown only while the news are on.
  if (Updater::instance) emit Updater::instance->changed();
  // Turning news off keeps items_ and the timer; refresh then returns early on the flag, so no
  // later fetch happens.
  if (enabled) refresh();
}

void News::refresh() {
  if (!Launcher::instance->prefs().news_enabled) return;
  // The release check rides on this schedule, so it also stops while news are off.
  if (Updater::instance) Updater::instance->check();
  const QUrl url(feedUrl(), QUrl::TolerantMode);
  if (url.isEmpty()) return;
  if (url.scheme() == QLatin1String("file")) {
    // A local feed is read as it is: never cached, no entity tag.
    QFile file(url.toLocalFile());
    // offline_ is cleared only when the file opens and parses; otherwise the previous items and
    // flag stay.
    if (file.open(QIODevice::ReadOnly) && applyFeed(file.read(kNewsMaxBytes))) offline_ = false;
    emit changed();
    return;
  }
  // Any other scheme, http for example, is not fetched, and offline_ keeps its last value.
  if (url.scheme() != QLatin1String("https")) return;

  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  // The tag lets the server answer 304 with no body. etag_ starts empty, so the first fetch after
  // each start is a full one.
  if (!etag_.isEmpty()) request.setRawHeader("If-None-Match", etag_);
  QNetworkReply* reply = network_.get(request);
  // The body is read only at the end, so what is available is all that came. Progress
  // reports would not do: they are spaced out, and the last one comes too late to abort.
  connect(reply, &QNetworkReply::readyRead, reply, [reply] {
    // Example: 262 145 bytes available exceeds kNewsMaxBytes and aborts; the reply then finishes
    // with an error, onReply marks the news offline, and the old items stay.
    if (reply->bytesAvailable() > kNewsMaxBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

void News::onReply(QNetworkReply* reply) {
  // deleteLater rather than delete, because the reply is still emitting finished while this runs.
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A 304 keeps items_ and etag_: the feed shown is the one the tag belongs to.
  if (status == 304 && reply->error() == QNetworkReply::NoError) {
    offline_ = false;
  } else if (reply->error() != QNetworkReply::NoError) {
    offline_ = true;
  } else {
    const QByteArray body = reply->readAll();
    if (applyFeed(body)) {
      offline_ = false;
      // A body that fails to parse replaces neither the tag nor the cache, so the next request
      // asks again in full.
      etag_ = reply->rawHeader("ETag");
      // QSaveFile replaces news.toml only on commit, so an interrupted write leaves the previous
      // cache whole.
      QSaveFile cache(cachePath());
      if (!cachePath().isEmpty() && cache.open(QIODevice::WriteOnly)) {
        cache.write(body);
        cache.commit();
      }
    }
  }
  emit changed();
}

bool News::applyFeed(const QByteArray& bytes) {
  std::vector<NewsItem> items;
  int left_out = 0;
  std::string error;
  // Parsing into a local vector leaves items_ untouched when the feed is rejected.
  if (!parse_news(bytes.toStdString(), &items, &left_out, &error)) {
    qWarning("news: %s", error.c_str());
    return false;
  }
  if (left_out > 0) qWarning("news: %d items left out (no id, date or title, or a link that is not https)", left_out);
  // The cache keeps the raw Markdown, so bodies are cleaned again each time a feed is applied.
  for (NewsItem& item : items) item.body = markdown_without_images(QString::fromStdString(item.body)).toStdString();
  items_ = std::move(items);
  emit changed();
  return true;
}

void News::loadWhatsNew() {
  // A missing CHANGELOG.md leaves whatsNew and its title empty.
  QFile changelog(text_of(Launcher::instance->home().home / "CHANGELOG.md"));
  if (!changelog.open(QIODevice::ReadOnly)) return;
  const ReleaseNotes notes = release_notes(QString::fromUtf8(changelog.readAll()));
  whats_new_title_ = notes.title;
  whats_new_ = notes.text;
}

void News::markAllSeen() {
  // Nothing is written when every shown id is already seen.
  if (unread() == 0) return;
  std::set<std::string> seen;
  // The new set holds only the ids shown now, so ids of items that have left the feed drop out of
  // prefs.
  for (const NewsItem& item : items_) seen.insert(item.id);
  Launcher::instance->prefs().news_seen = std::move(seen);
  Launcher::instance->save_prefs();
  emit changed();
}

QString News::cachePath() const {
  const Home& home = Launcher::instance->home();
  return home.games.empty() ? QString() : text_of(home.user / "news.toml");
}

QString News::feedUrl() const { return QString::fromStdString(Launcher::instance->prefs().news_url); }

}  // namespace launcher
