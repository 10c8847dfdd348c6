// A news item's body as the panel may show it. Qt's Markdown text fetches every picture
// that a text names, and raw HTML in it can name more (backgrounds, style sheets): a
// feed could make the launcher ask any address for them, and a picture that fails to
// load is a QML warning. The body's pictures and raw HTML are therefore neutralised
// before it is shown.
#pragma once

#include <QString>

namespace launcher {

// `markdown` with every image reduced to its text (the label, without brackets or
// address) and every "<" that does not open an https autolink escaped, so that no raw
// HTML is read. Code spans are kept as they are. Should Qt still find a picture in the
// result, the whole body is returned as literal text.
QString markdown_without_images(const QString& markdown);

}  // namespace launcher
