// The release feed: where it is, and what the launcher reads of its JSON answer.
#pragma once

#include <QByteArray>
#include <QString>

namespace launcher {

// The release the feed described last.
struct ReleaseInfo {
  QString version;         // normalised, from "tag_name"
  QString packageVersion;  // from the name of this platform's asset; "" without one
  QString page;            // "html_url"
  QString asset;           // the asset's file name
  QString url;             // its download address; "" when it cannot be installed
  QString sha256;          // 64 lower-case hex digits
  qint64 size = 0;         // bytes
};

// The address of the feed (the latest published release, as JSON) and the prefix
// under which release pages and downloads are published. Both are constants of the
// program; the environment variable VARNOK_RELEASE_ORIGIN, read once, puts another
// https origin ("https://host:port/") in front of the same paths, for tests.
QString release_feed_endpoint();
QString release_web_prefix();

// "Varnok-Launcher/<version>": the User-Agent of every request the launcher makes.
QByteArray user_agent();

// The feed's answer is cut off beyond this size.
inline constexpr qint64 kReleaseFeedMaxBytes = 1048576;

// Reads the feed's JSON into `release`. False, with `warning` set and `release`
// untouched, for anything but a published release with an x.y.z tag and a page under
// `web_prefix`. True otherwise; then `warning` is set when the release's asset cannot
// be installed (the release is offered with its page only).
bool read_release(const QByteArray& json, const QString& web_prefix, ReleaseInfo* release, QString* warning);

}  // namespace launcher
