// The news feed document: a TOML array of announcements, turned into the list the
// launcher shows (pinned first, then newest first), and the unread count.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace launcher {

// One accepted entry of the feed.
struct NewsItem {
  std::string id;     // never shown; decides duplicates and whether it was seen
  std::string date;   // "YYYY-MM-DD"; also the sort key
  std::string title;
  std::string tag = "announcement";
  std::string link;   // empty, or an https:// address
  std::string body;   // Markdown
  bool pinned = false;
};

// A feed is at most this long wherever it comes from: a download, a local file, the cache.
inline constexpr long long kNewsMaxBytes = 262144;

// Parses a feed document. On success `items` is replaced by the accepted entries in
// display order and `left_out` (when not null) receives the number of dropped array
// elements; on failure (not TOML, or no array `news`) `items` is untouched and `error`
// (when not null) says why.
bool parse_news(const std::string& text, std::vector<NewsItem>* items, int* left_out, std::string* error);

// The number of items whose id is not in `seen`.
int count_unread(const std::vector<NewsItem>& items, const std::set<std::string>& seen);

}  // namespace launcher
