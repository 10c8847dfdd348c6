/*
 * Walks a changelog's "## " headings in order and takes the text of the first one not starting
 * with "Unreleased", from the end of that heading up to the next heading or the end of the text,
 * as the notes.
 */
#include "launcher/news/release_notes.h"

#include <QRegularExpression>

namespace launcher {

ReleaseNotes release_notes(const QString& changelog) {
  static const QRegularExpression heading(QStringLiteral("^## +(.+)$"), QRegularExpression::MultilineOption);
  // A link into the repository does not lead anywhere from the launcher: keep its text.
  static const QRegularExpression relative_link(QStringLiteral("\\[([^\\]]+)\\]\\((?!https://)[^)]*\\)"));

  ReleaseNotes notes;
  QRegularExpressionMatchIterator it = heading.globalMatch(changelog);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const QString title = match.captured(1).trimmed();
    if (title.startsWith(QStringLiteral("Unreleased"), Qt::CaseInsensitive)) continue;
    const qsizetype start = match.capturedEnd(0);
    // peekNext gives the next heading's start without advancing, so the section stops there; the
    // last heading runs to the end of the text.
    const qsizetype end = it.hasNext() ? it.peekNext().capturedStart(0) : changelog.size();
    QString text = changelog.mid(start, end - start).trimmed();
    text.replace(relative_link, QStringLiteral("\\1"));
    text.remove(QLatin1Char('`'));
    notes.title = QStringLiteral("What's new in Varnok ") + title;
    notes.text = text;
    break;
  }
  return notes;
}

}  // namespace launcher
