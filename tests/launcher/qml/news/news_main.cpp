// Qt Quick tests over the real News and Updater objects: the news feed is a local file
// that the tests write, or an HTTPS server on 127.0.0.1 that fails, for "Offline"; the
// release feed comes from the same server and offers a newer launcher. The controller
// the screens see is the stand-in, so that a link only records its call; News and
// Updater keep their settings in a real controller of their own, as in the launcher.
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/update/updater.h"
#include "module.h"
#include "quick_tests.h"
#include "support/tls_server.h"

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const QByteArray& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// What the tests feed the News object, as the QML singleton "Feed" of "NewsFeed".
class Feed : public QObject {
  Q_OBJECT

 public:
  Feed(fs::path folder, launcher_testing::TlsServer* server) : folder_(std::move(folder)), server_(server) {}

  // Makes `toml` the feed, read at once as a local file; nothing is marked as seen.
  Q_INVOKABLE void serve(const QString& toml) {
    write_file(folder_ / "feed.toml", toml.toUtf8());
    launcher::Launcher::instance->prefs().news_seen.clear();
    launcher::Launcher::instance->prefs().news_url =
        QUrl::fromLocalFile(QString::fromStdString((folder_ / "feed.toml").string())).toString().toStdString();
    launcher::News::instance->refresh();
  }

  // Fetches from a server that answers with an error: News goes offline, keeping its items.
  Q_INVOKABLE void fail() {
    launcher::Launcher::instance->prefs().news_url = (server_->origin() + "broken.toml").toStdString();
    launcher::News::instance->refresh();
  }

 private:
  fs::path folder_;
  launcher_testing::TlsServer* server_;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    const fs::path root = home_.path().toStdString();
    screens_rig::lay_out_one_game_package(root);
#ifndef VARNOK_NO_RELEASE_NOTES
    write_file(root / "CHANGELOG.md",
               "# Changes\n## Unreleased\n- soon\n## 1.0.4 (a long heading that the header cannot hold on one line)\n"
               "- Faster builds, see [the notes](https://varnok.example/notes)\n- `Quieter` fans\n");
#endif
    launcher_testing::trust_test_certificate();
    server_ = std::make_unique<launcher_testing::TlsServer>();
    launcher_testing::HttpResponse broken;
    broken.status = 500;
    server_->serve("/broken.toml", broken);
    // A newer launcher without a package for this platform: offered, as a page only.
    launcher_testing::HttpResponse release;
    release.body = QStringLiteral(R"({"tag_name": "v1.0.2", "html_url": "%1varnok/varnok/releases/tag/v1.0.2",)"
                                  R"( "draft": false, "assets": []})")
                       .arg(server_->origin())
                       .toUtf8();
    server_->serve("/repos/varnok/varnok/releases/latest", release);
    qputenv("VARNOK_RELEASE_ORIGIN", server_->origin().toUtf8());
    launcher_ = screens_rig::real_launcher(root, nullptr);
    // Nothing to fetch until a test gives a feed.
    launcher_->prefs().news_url.clear();
    updater_ = std::make_unique<launcher::Updater>();
    news_ = std::make_unique<launcher::News>();
    feed_ = std::make_unique<Feed>(root / "feed", server_.get());
    qmlRegisterSingletonInstance("NewsFeed", 1, 0, "Feed", feed_.get());
    screens_rig::use_real_objects({nullptr, nullptr, nullptr, news_.get(), updater_.get(), false});
  }

 private:
  QTemporaryDir home_;
  std::unique_ptr<launcher_testing::TlsServer> server_;
  std::unique_ptr<launcher::Launcher> launcher_;
  std::unique_ptr<launcher::Updater> updater_;
  std::unique_ptr<launcher::News> news_;
  std::unique_ptr<Feed> feed_;
};

}  // namespace

int main(int argc, char** argv) {
  Setup setup;
  return screens_rig::run_quick_tests(argc, argv, &setup);
}

#include "news_main.moc"
