/*
 * Builds the feed and download addresses, either from fixed origins or from one origin taken from
 * the environment, and turns the feed's JSON into a ReleaseInfo. read_release first checks the
 * release as a whole. It then takes the first asset named for this platform. An asset without a
 * usable address, size or digest still yields a release, which is then offered by its page alone.
 */
#include "launcher/update/release.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include "launcher/core/versions.h"
#include "launcher/update/version.h"

namespace launcher {
namespace {

const QString kOrigin = QStringLiteral("https://github.com/");
const QString kApiOrigin = QStringLiteral("https://api.github.com/");
const QString kFeedPath = QStringLiteral("repos/varnok/varnok/releases/latest");
const QString kPagePath = QStringLiteral("varnok/varnok/releases/");

// The one override, read once: tests point both addresses at their own server.
const QString& origin_override() {
  // This is a function-local static, so the variable is read on the first call and that value
  // serves every later call. Changing the environment afterwards has no effect.
  static const QString origin = qEnvironmentVariable("VARNOK_RELEASE_ORIGIN");
  return origin;
}

}  // namespace

QString release_feed_endpoint() {
  return (origin_override().isEmpty() ? kApiOrigin : origin_override()) + kFeedPath;
}

QString release_web_prefix() { return (origin_override().isEmpty() ? kOrigin : origin_override()) + kPagePath; }

QByteArray user_agent() { return QByteArray("Varnok-Launcher/") + kLauncherVersion; }

bool read_release(const QByteArray& json, const QString& web_prefix, ReleaseInfo* release, QString* warning) {
  QJsonParseError parse_error;
  const QJsonObject feed = QJsonDocument::fromJson(json, &parse_error).object();
  // Only a syntax error lands here. Valid JSON that is not an object gives an empty object, and
  // its missing tag_name then fails the check below.
  if (parse_error.error != QJsonParseError::NoError) {
    *warning = parse_error.errorString();
    return false;
  }
  const QString version = QString::fromStdString(normalize_version(feed.value("tag_name").toString().toStdString()));
  const QString page = feed.value("html_url").toString();
  if (version.isEmpty() || !page.startsWith(web_prefix) || feed.value("draft").toBool() ||
      feed.value("prerelease").toBool()) {
    *warning = "not a published release with an x.y.z tag_name and an " + web_prefix + " html_url";
    return false;
  }
  ReleaseInfo found;
  found.version = version;
  found.page = page;
  warning->clear();
  // The first asset whose name parses as a package for this platform decides, whatever its state,
  // and the break leaves any later match unread. packageVersion is kept even when that asset
  // cannot be installed, so the offer rules still see the package version.
  for (const QJsonValue& value : feed.value("assets").toArray()) {
    const QJsonObject asset = value.toObject();
    const QString name = asset.value("name").toString();
    const std::string package = asset_version(name.toStdString(), asset_suffix());
    if (package.empty()) continue;
    found.packageVersion = QString::fromStdString(package);
    const QString url = asset.value("browser_download_url").toString();
    const QString sha256 = QString::fromStdString(sha256_of_digest(asset.value("digest").toString().toStdString()));
    const qint64 size = asset.value("size").toInteger();
    if (url.startsWith(web_prefix) && size > 0 && !sha256.isEmpty()) {
      found.asset = name;
      found.url = url;
      found.sha256 = sha256;
      found.size = size;
    } else {
      *warning = name + " has no " + web_prefix + " browser_download_url, sha256 digest or size: offering only the release's page";
    }
    break;
  }
  *release = found;
  return true;
}

}  // namespace launcher
