// The news shown on Home, the QML singleton "News": the items of the feed named in
// launcher.toml, fetched at start and every 30 minutes (each time after the release
// check), kept in the user folder's news.toml so that they show before the network
// answers, and this version's release notes from CHANGELOG.md. The feed's rules are
// the plain functions of news_feed.h and release_notes.h.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "launcher/news/news_feed.h"

class QJSEngine;
class QNetworkReply;
class QQmlEngine;

namespace launcher {

class News : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(int unread READ unread NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(QString whatsNew READ whatsNew NOTIFY changed)
  Q_PROPERTY(QString whatsNewTitle READ whatsNewTitle NOTIFY changed)

 public:
  // The one news object, from its construction to its destruction.
  static News* instance;

  // Reads the release notes and the cache, then starts the first fetch and the timer.
  // Launcher::instance must exist.
  explicit News(QObject* parent = nullptr);
  ~News() override;

  // The QML singleton factory: hands the engine this object without giving it away.
  static News* create(QQmlEngine* engine, QJSEngine* scriptEngine);

  QVariantList items() const;
  int unread() const;
  bool enabled() const;
  bool offline() const { return offline_; }
  QString whatsNew() const { return whats_new_; }
  QString whatsNewTitle() const { return whats_new_title_; }

  void setEnabled(bool enabled);
  // Fetches the feed now (after asking the Updater to check the release feed).
  Q_INVOKABLE void refresh();
  // Marks the items shown now as seen; ids no longer in the feed are forgotten.
  Q_INVOKABLE void markAllSeen();

 signals:
  void changed();

 private:
  void loadWhatsNew();
  QString cachePath() const;
  QString feedUrl() const;
  bool applyFeed(const QByteArray& bytes);
  void onReply(QNetworkReply* reply);

  QNetworkAccessManager network_;
  QTimer timer_;
  std::vector<NewsItem> items_;
  bool offline_ = false;
  QByteArray etag_;  // of the last accepted reply; in memory only
  QString whats_new_;
  QString whats_new_title_;
};

}  // namespace launcher
