// News bodies come from outside: whatever they hold, the Markdown shown for them names
// no picture (Qt would fetch it from any address) and reads no raw HTML.
#include <QTest>
#include <QTextDocument>
#include <QTextFormat>

#include "launcher/news/news_body.h"

namespace {

// Whether Qt's own Markdown reader finds a picture to load in `markdown`.
bool names_a_picture(const QString& markdown) {
  // setMarkdown runs Qt's own parser. Scanning allFormats catches both inline images and
  // background image URLs that HTML could set, whichever way the output was built.
  QTextDocument document;
  document.setMarkdown(markdown);
  for (const QTextFormat& format : document.allFormats())
    if (format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl)) return true;
  return false;
}

}  // namespace

class NewsBodyTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a body with the exact text expected. An image keeps only its alt text, and its
  // inner markup stays. Code spans and escaped marks are left alone. A "![" that never closes,
  // HTML tags and non-https autolinks get a backslash, so Qt reads them as plain text.
  void keeps_text_drops_pictures_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain Markdown") << "**Bold** and [a link](https://e.test/)\n\n- one\n- two"
                                    << "**Bold** and [a link](https://e.test/)\n\n- one\n- two";
    QTest::newRow("inline image") << "a ![the *cup*](https://e.test/cup.png \"Cup\") b" << "a the *cup* b";
    QTest::newRow("reference image") << "![cup][c]\n\n[c]: https://e.test/c.png" << "cup\n\n[c]: https://e.test/c.png";
    QTest::newRow("shortcut image") << "![c] now\n\n[c]: https://e.test/c.png" << "c now\n\n[c]: https://e.test/c.png";
    QTest::newRow("image inside a link") << "[![logo](https://e.test/l.png)](https://e.test/)" << "[logo](https://e.test/)";
    QTest::newRow("brackets in the text") << "![a [b] c](https://e.test/x.png)." << "a [b] c.";
    QTest::newRow("images in images") << "![a ![b](https://e.test/b.png) c](https://e.test/a.png)" << "a b c";
    // The first "!" has no bracketed text after it, so it is escaped. The inner "[x]" would
    // otherwise pair with the second "!" and the reference definition to form an image.
    QTest::newRow("a mark before the text's bracket") << "!![[x]](https://e.test/y.png)\n\n[x]: https://e.test/x.png"
                                                       << "\\![x]\n\n[x]: https://e.test/x.png";
    QTest::newRow("no end to the text") << "look ![here" << "look \\![here";
    QTest::newRow("escaped mark") << "\\![not](https://e.test/)" << "\\![not](https://e.test/)";
    QTest::newRow("in a code span") << "`![x](https://e.test/x.png)` and ``a<b``" << "`![x](https://e.test/x.png)` and ``a<b``";
    QTest::newRow("html image") << "<img src=\"https://e.test/h.png\">" << "\\<img src=\"https://e.test/h.png\">";
    QTest::newRow("html background") << "<table background=\"https://e.test/t.png\"><tr><td>x</td></tr></table>"
                                     << "\\<table background=\"https://e.test/t.png\">\\<tr>\\<td>x\\</td>\\</tr>\\</table>";
    QTest::newRow("html style") << "a <span style=\"background-image: url(https://e.test/s.png)\">b</span>"
                                << "a \\<span style=\"background-image: url(https://e.test/s.png)\">b\\</span>";
    // Only an https autolink stays a link; the http one is escaped like a tag.
    QTest::newRow("https autolink kept") << "see <https://e.test/page> or <http://e.test/>"
                                         << "see <https://e.test/page> or \\<http://e.test/>";
  }

  void keeps_text_drops_pictures() {
    QFETCH(QString, body);
    QFETCH(QString, shown);
    // Both checks run on every row: the exact string and, through Qt's reader, the absence of any
    // picture.
    const QString out = launcher::markdown_without_images(body);
    QCOMPARE(out, shown);
    QVERIFY(!names_a_picture(out));
  }

  // The table's inputs do name pictures: the check above would see one that got through.
  void the_check_sees_pictures() {
    QVERIFY(names_a_picture("![a](https://e.test/a.png)"));
    // The HTML row proves the BackgroundImageUrl branch of names_a_picture works, not just the
    // image-format one.
    QVERIFY(names_a_picture("<table background=\"https://e.test/t.png\"><tr><td>x</td></tr></table>"));
  }
};

QTEST_MAIN(NewsBodyTest)
#include "news_body_test.moc"
