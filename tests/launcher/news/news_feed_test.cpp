/*
 * parse_news turns a TOML feed into NewsItems and counts the entries it drops. The tests feed it
 * text built from [[news]] entries and compare the results through summary, which puts every kept
 * field on one line. On success the item list is replaced and sorted; on a refused document both
 * the list and the count are left as they were. count_unread is checked against a set of seen ids.
 */
#include <gtest/gtest.h>

#include "launcher/news/news_feed.h"

namespace {

using launcher::NewsItem;

// Each accepted item as "id date tag pinned link" so one table shows every rule.
std::vector<std::string> summary(const std::vector<NewsItem>& items) {
  // The tag is printed as given, so an empty tag leaves a trailing space. A link is added only
  // when one is set.
  std::vector<std::string> out;
  for (const NewsItem& i : items) {
    out.push_back(i.id + " " + i.date + " " + i.tag + (i.pinned ? " pinned" : "") + (i.link.empty() ? "" : " " + i.link));
  }
  return out;
}

// A prefilled item: it never shows up in accepted results, which shows that parse_news replaces
// the list instead of adding to it.
NewsItem item(const std::string& id) {
  NewsItem i;
  i.id = id;
  i.date = "2020-01-01";
  i.title = "t";
  return i;
}

// A given rest replaces both default lines, so entry("b", "date = ...\n") has no title and is
// dropped.
std::string entry(const std::string& id, const std::string& rest = "date = 2024-05-01\ntitle = 't'\n") {
  return "[[news]]\nid = '" + id + "'\n" + rest;
}

}  // namespace

TEST(NewsFeed, AcceptsDropsAndOrders) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> items;
    int left_out;
  };
  // left_out counts dropped entries, including a later duplicate id. In the duplicate row, a and a
  // titleless b are dropped, giving 2. A later b still counts as first, since the earlier b was
  // dropped. A tag that is missing or not text reads as "announcement", while an empty text tag
  // stays empty. Only true or the integer 1 pin an item. Pinned items come first, each group
  // newest first, with equal dates in file order.
  const Case cases[] = {
      {"empty array", "news = []", {}, 0},
      {"elements that are not tables", "news = [1, 2]", {}, 2},
      {"inline tables, unknown keys ignored", "top = 1\nnews = [{id = 'a', date = 2024-01-02, title = 't', x = 1}]",
       {"a 2024-01-02 announcement"}, 0},
      {"local date and the same date as text",
       entry("a", "date = 2024-01-02\ntitle = 't'\n") + entry("b", "date = '2024-01-02'\ntitle = 't'\n"),
       {"a 2024-01-02 announcement", "b 2024-01-02 announcement"}, 0},
      {"dates that are no dates",
       entry("nine", "date = '2024-1-02'\ntitle = 't'\n") + entry("slashes", "date = '2024/01/02'\ntitle = 't'\n") +
           entry("offset", "date = 2024-01-02T10:00:00Z\ntitle = 't'\n") +
           entry("local-time", "date = 2024-01-02T10:00:00\ntitle = 't'\n") +
           entry("dashes", "date = '----------'\ntitle = 't'\n"),
       {"dashes ---------- announcement"}, 4},
      {"missing id, date or title, or a key in the wrong case",
       entry("", "date = 2024-01-02\ntitle = 't'\n") + entry("a", "title = 't'\n") + entry("b", "date = 2024-01-02\n") +
           "[[news]]\nID = 'c'\ndate = 2024-01-02\ntitle = 't'\n" + entry("d", "date = 2024-01-02\ntitle = ''\n"),
       {}, 5},
      {"a later duplicate is dropped; a dropped first one does not count",
       entry("a") + entry("a", "date = 2024-06-01\ntitle = 't'\n") + entry("b", "date = 2024-01-02\n") +
           entry("b", "date = 2024-01-03\ntitle = 't'\n"),
       {"a 2024-05-01 announcement", "b 2024-01-03 announcement"}, 2},
      {"links must be https:// exactly",
       entry("http", "date = 2024-01-02\ntitle = 't'\nlink = 'http://x.org'\n") +
           entry("caps", "date = 2024-01-02\ntitle = 't'\nlink = 'HTTPS://x.org'\n") +
           entry("empty", "date = 2024-01-02\ntitle = 't'\nlink = ''\n") +
           entry("good", "date = 2024-01-02\ntitle = 't'\nlink = 'https://x.org/a'\n"),
       {"empty 2024-01-02 announcement", "good 2024-01-02 announcement https://x.org/a"}, 2},
      {"tags", entry("none") + entry("int", "date = 2024-05-01\ntitle = 't'\ntag = 3\n") +
                   entry("blank", "date = 2024-05-01\ntitle = 't'\ntag = ''\n") +
                   entry("update", "date = 2024-05-01\ntitle = 't'\ntag = 'update'\n"),
       {"none 2024-05-01 announcement", "int 2024-05-01 announcement", "blank 2024-05-01 ", "update 2024-05-01 update"},
       0},
      {"pinned forms",
       entry("bool", "date = 2024-01-01\ntitle = 't'\npinned = true\n") +
           entry("one", "date = 2024-01-01\ntitle = 't'\npinned = 1\n") +
           entry("text", "date = 2024-01-01\ntitle = 't'\npinned = 'true'\n") +
           entry("float", "date = 2024-01-01\ntitle = 't'\npinned = 1.0\n") +
           entry("zero", "date = 2024-01-01\ntitle = 't'\npinned = 0\n"),
       {"bool 2024-01-01 announcement pinned", "one 2024-01-01 announcement pinned", "text 2024-01-01 announcement",
        "float 2024-01-01 announcement", "zero 2024-01-01 announcement"},
       0},
      {"pinned first, then newest first, ties in document order",
       entry("p-jan", "date = 2024-01-02\ntitle = 't'\npinned = true\n") +
           entry("jun-1", "date = 2024-06-01\ntitle = 't'\n") +
           entry("p-may", "date = 2024-05-01\ntitle = 't'\npinned = true\n") +
           entry("jun-2", "date = 2024-06-01\ntitle = 't'\n"),
       {"p-may 2024-05-01 announcement pinned", "p-jan 2024-01-02 announcement pinned", "jun-1 2024-06-01 announcement",
        "jun-2 2024-06-01 announcement"},
       0},
  };
  for (const Case& c : cases) {
    std::vector<NewsItem> items{item("old")};
    // -1 and the "old" item are both overwritten on success, so a stale value would show.
    int left_out = -1;
    std::string error;
    ASSERT_TRUE(launcher::parse_news(c.text, &items, &left_out, &error)) << c.what << ": " << error;
    EXPECT_EQ(summary(items), c.items) << c.what;
    EXPECT_EQ(left_out, c.left_out) << c.what;
  }
}

TEST(NewsFeed, KeepsFieldsAsWritten) {
  std::vector<NewsItem> items;
  // A TOML multi-line literal drops the newline right after its opening quotes, which is why the
  // body starts at "**Bold**". Null pointers for the count and the error are accepted.
  ASSERT_TRUE(launcher::parse_news(
      "[[news]]\nid = 'ü'\ndate = 2024-03-09\ntitle = 'Grand prix'\nbody = '''\n**Bold** text'''\n", &items, nullptr,
      nullptr));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "ü");
  EXPECT_EQ(items[0].title, "Grand prix");
  EXPECT_EQ(items[0].body, "**Bold** text");
  EXPECT_EQ(items[0].link, "");
}

TEST(NewsFeed, RefusedDocumentsLeaveTheItems) {
  // A document with no news array of tables is refused with a fixed message. One that is not TOML
  // at all gets the parser's message, which is only checked for being non-empty.
  const std::pair<const char*, const char*> cases[] = {
      {"", "no [[news]] items"},
      {"title = 'x'", "no [[news]] items"},
      {"[news]\nid = 'a'", "no [[news]] items"},
      {"news = 'a'", "no [[news]] items"},
      {"<html><body>503</body></html>", nullptr},
      {"[[news]\nid = 'a'", nullptr},
  };
  for (auto [text, expected] : cases) {
    std::vector<NewsItem> items{item("kept")};
    int left_out = 7;
    std::string error;
    EXPECT_FALSE(launcher::parse_news(text, &items, &left_out, &error)) << text;
    EXPECT_EQ(summary(items), std::vector<std::string>{"kept 2020-01-01 announcement"}) << text;
    // Refusal leaves left_out at 7, untouched.
    EXPECT_EQ(left_out, 7);
    if (expected) {
      EXPECT_EQ(error, expected) << text;
    } else {
      EXPECT_FALSE(error.empty()) << text;
    }
  }
}

TEST(NewsFeed, CountsUnread) {
  std::vector<NewsItem> items;
  for (const char* id : {"a", "b", "c"}) items.push_back(item(id));
  EXPECT_EQ(launcher::count_unread({}, {"a"}), 0);
  EXPECT_EQ(launcher::count_unread(items, {}), 3);
  // Seen ids with no item, such as "gone", do not lower the count: three items less a and c leaves
  // 1.
  EXPECT_EQ(launcher::count_unread(items, {"a", "c", "gone"}), 1);
  EXPECT_EQ(launcher::count_unread(items, {"a", "b", "c"}), 0);
}
