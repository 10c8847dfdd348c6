/*
 * Turns a TOML feed into NewsItems: each element of the news array is read field by field into
 * strings, checked, and either kept or counted as dropped, and the kept list is then sorted for
 * display. A field of the wrong type does not fail the parse; it reads as an empty or default
 * value, and acceptable then rejects items whose id, date or title came out empty. Only a TOML
 * syntax error or a missing news array makes parse_news return false.
 */
#include "launcher/news/news_feed.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include <toml++/toml.h>

namespace launcher {
namespace {

// A missing key or a non-string value (id = 5, say) gives an empty string.
std::string string_or_empty(const toml::table& entry, std::string_view key) {
  const toml::node* node = entry.get(key);
  if (const auto* text = node ? node->as_string() : nullptr) return text->get();
  return {};
}

// Ten characters, dashes at the 5th and 8th, and nothing but digits and dashes.
bool is_date_text(const std::string& text) {
  // Checks the shape only: "9999-99-99" passes, so a text date is compared as text and never
  // checked as a calendar date.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

std::string read_date(const toml::table& entry) {
  const toml::node* node = entry.get("date");
  if (!node) return {};
  if (const auto* date = node->as_date()) {
    const toml::date& d = date->get();
    char text[32];
    // Zero padding makes a TOML date and the same date written as text compare equal when sorting.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(d.year), int(d.month), int(d.day));
    return text;
  }
  if (const auto* text = node->as_string()) {
    // A string of any other shape gives an empty date, and acceptable then drops the item.
    if (is_date_text(text->get())) return text->get();
  }
  return {};
}

bool read_pinned(const toml::table& entry) {
  const toml::node* node = entry.get("pinned");
  if (!node) return false;
  if (const auto* flag = node->as_boolean()) return flag->get();
  // pinned = 1 counts as true and 0 as false; any other type, a string for one, counts as false.
  if (const auto* number = node->as_integer()) return number->get() != 0;
  return false;
}

NewsItem read_item(const toml::table& entry) {
  NewsItem item;
  item.id = string_or_empty(entry, "id");
  item.date = read_date(entry);
  item.title = string_or_empty(entry, "title");
  // A tag that is missing or not a string keeps the default "announcement".
  if (const toml::node* tag = entry.get("tag"); tag && tag->is_string()) item.tag = tag->as_string()->get();
  item.link = string_or_empty(entry, "link");
  item.body = string_or_empty(entry, "body");
  item.pinned = read_pinned(entry);
  return item;
}

bool acceptable(const NewsItem& item, const std::unordered_set<std::string>& kept_ids) {
  if (item.id.empty() || item.date.empty() || item.title.empty()) return false;
  // Links open in the user's browser: only https ones are trusted to do that.
  if (!item.link.empty() && item.link.rfind("https://", 0) != 0) return false;
  // The first item with a given id wins; later ones with that id are dropped and counted.
  return !kept_ids.count(item.id);
}

}  // namespace

bool parse_news(const std::string& text, std::vector<NewsItem>* items, int* left_out, std::string* error) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    if (error) *error = std::string(e.description());
    return false;
  }
  // A missing news key gives a view whose as_array is null, as does a news key that is not an
  // array, so both end here.
  const toml::array* entries = root["news"].as_array();
  if (!entries) {
    if (error) *error = "no [[news]] items";
    return false;
  }
  std::vector<NewsItem> kept;
  std::unordered_set<std::string> kept_ids;
  int dropped = 0;
  for (const toml::node& element : *entries) {
    const toml::table* entry = element.as_table();
    if (!entry) {
      ++dropped;
      continue;
    }
    NewsItem item = read_item(*entry);
    if (!acceptable(item, kept_ids)) {
      ++dropped;
      continue;
    }
    kept_ids.insert(item.id);
    kept.push_back(std::move(item));
  }
  // stable_sort keeps feed order among items with equal pinned flags and dates. Pinned items come
  // first, then dates compared as text, newest first; this works because every accepted date has
  // the fixed YYYY-MM-DD shape.
  std::stable_sort(kept.begin(), kept.end(), [](const NewsItem& a, const NewsItem& b) {
    if (a.pinned != b.pinned) return a.pinned;
    return a.date > b.date;
  });
  *items = std::move(kept);
  if (left_out) *left_out = dropped;
  return true;
}

int count_unread(const std::vector<NewsItem>& items, const std::set<std::string>& seen) {
  return int(std::count_if(items.begin(), items.end(), [&](const NewsItem& item) { return !seen.count(item.id); }));
}

}  // namespace launcher
