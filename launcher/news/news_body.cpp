#include "launcher/news/news_body.h"

#include <QTextDocument>
#include <QTextFormat>

#include <vector>

namespace launcher {
namespace {

// The end (one past) of the code span whose backtick run starts at `at`, or -1 when
// the run has no closing run of the same length (then its backticks are literal).
qsizetype code_span_end(const QString& text, qsizetype at) {
  qsizetype run = 0;
  while (at + run < text.size() && text[at + run] == QLatin1Char('`')) ++run;
  for (qsizetype i = at + run; i < text.size();) {
    if (text[i] != QLatin1Char('`')) {
      ++i;
      continue;
    }
    qsizetype other = 0;
    while (i + other < text.size() && text[i + other] == QLatin1Char('`')) ++other;
    if (other == run) return i + other;
    i += other;
  }
  return -1;
}

// "<https://...>": no blank, no "<" inside. The end (one past ">") or -1.
qsizetype https_autolink_end(const QString& text, qsizetype at) {
  static const QString kScheme = QStringLiteral("<https://");
  if (!QStringView(text).mid(at).startsWith(kScheme, Qt::CaseInsensitive)) return -1;
  for (qsizetype i = at + kScheme.size(); i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('>')) return i + 1;
    if (c == QLatin1Char('<') || c.isSpace() || c.unicode() < 0x20) return -1;
  }
  return -1;
}

// For each "[" and "(" outside code spans and autolinks, the place of its closing
// partner (or -1), found in one pass so that a body of many open brackets stays linear.
struct Partners {
  std::vector<qsizetype> close;
};

Partners find_partners(const QString& text) {
  Partners partners;
  partners.close.assign(text.size(), -1);
  std::vector<qsizetype> brackets, parens;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    if (c == QLatin1Char('\\')) {
      i += 2;
    } else if (c == QLatin1Char('`')) {
      const qsizetype end = code_span_end(text, i);
      if (end < 0) {
        while (i < text.size() && text[i] == QLatin1Char('`')) ++i;
      } else {
        i = end;
      }
    } else if (c == QLatin1Char('<') && https_autolink_end(text, i) > 0) {
      i = https_autolink_end(text, i);
    } else {
      if (c == QLatin1Char('[')) brackets.push_back(i);
      if (c == QLatin1Char('(')) parens.push_back(i);
      if (c == QLatin1Char(']') && !brackets.empty()) {
        partners.close[brackets.back()] = i;
        brackets.pop_back();
      }
      if (c == QLatin1Char(')') && !parens.empty()) {
        partners.close[parens.back()] = i;
        parens.pop_back();
      }
      ++i;
    }
  }
  return partners;
}

bool names_a_picture(const QString& markdown) {
  QTextDocument document;
  document.setMarkdown(markdown);
  for (const QTextFormat& format : document.allFormats())
    if (format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl)) return true;
  return false;
}

// Every ASCII punctuation mark escaped: Markdown then shows the text as it stands.
QString literal(const QString& text) {
  QString out;
  out.reserve(text.size() * 2);
  static const QString kPunctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
  for (const QChar c : text) {
    if (kPunctuation.contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

}  // namespace

QString markdown_without_images(const QString& markdown) {
  const Partners partners = find_partners(markdown);
  QString out;
  out.reserve(markdown.size());
  // An unescaped "!" last written: a "[" written after it would make a new image.
  bool bare_bang = false;
  auto append = [&](QStringView piece, bool bang) {
    if (bare_bang && piece.startsWith(QLatin1Char('['))) out.insert(out.size() - 1, QLatin1Char('\\'));
    out += piece;
    bare_bang = bang;
  };
  // Images being taken apart: at `close` (its "]") the writing skips to `resume`.
  struct Open {
    qsizetype close;
    qsizetype resume;
  };
  std::vector<Open> open;

  for (qsizetype i = 0; i < markdown.size();) {
    while (!open.empty() && open.back().close < i) open.pop_back();
    if (!open.empty() && open.back().close == i) {
      i = open.back().resume;
      open.pop_back();
      continue;
    }
    const QChar c = markdown[i];
    if (c == QLatin1Char('\\')) {
      append(QStringView(markdown).mid(i, 2), false);
      i += 2;
    } else if (c == QLatin1Char('`')) {
      qsizetype end = code_span_end(markdown, i);
      if (end < 0) {
        end = i;
        while (end < markdown.size() && markdown[end] == QLatin1Char('`')) ++end;
      }
      append(QStringView(markdown).mid(i, end - i), false);
      i = end;
    } else if (c == QLatin1Char('<')) {
      const qsizetype end = https_autolink_end(markdown, i);
      if (end > 0) {
        append(QStringView(markdown).mid(i, end - i), false);
        i = end;
      } else {
        append(u"\\<", false);
        ++i;
      }
    } else if (c == QLatin1Char('!') && i + 1 < markdown.size() && markdown[i + 1] == QLatin1Char('[')) {
      const qsizetype close = partners.close[i + 1];
      if (close < 0) {
        // No end to the label, so no image: the mark stays, escaped.
        append(u"\\!", false);
        ++i;
        continue;
      }
      qsizetype resume = close + 1;
      if (resume < markdown.size() && (markdown[resume] == QLatin1Char('(') || markdown[resume] == QLatin1Char('['))) {
        const qsizetype target_end = partners.close[resume];
        if (target_end >= 0) resume = target_end + 1;
      }
      open.push_back({close, resume});
      i += 2;  // the label's text is written on as ordinary text
    } else {
      append(QStringView(markdown).mid(i, 1), c == QLatin1Char('!'));
      ++i;
    }
  }
  return names_a_picture(out) ? literal(markdown) : out;
}

}  // namespace launcher
