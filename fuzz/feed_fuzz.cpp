// Fuzz target for the two documents the launcher fetches from outside: the news feed
// (TOML) and the release feed (JSON), and the version and digest texts read from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "launcher/news/news_feed.h"
#include "launcher/update/release.h"
#include "launcher/update/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<launcher::NewsItem> items;
  int left_out = 0;
  std::string error;
  if (launcher::parse_news(text, &items, &left_out, &error)) {
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (items[i - 1].pinned < items[i].pinned) __builtin_trap();
      if (items[i].id.empty() || items[i].date.size() != 10) __builtin_trap();
    }
  }
  launcher::ReleaseInfo release;
  QString warning;
  launcher::read_release(QByteArray(text.data(), qsizetype(text.size())), "https://github.com/varnok/varnok/releases/",
                         &release, &warning);
  const std::string version = launcher::normalize_version(text);
  if (!version.empty() && launcher::normalize_version(version) != version) __builtin_trap();
  launcher::asset_version(text, launcher::asset_suffix());
  launcher::sha256_of_digest(text);
  return 0;
}
