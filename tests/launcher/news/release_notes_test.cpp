/*
 * Checks how release_notes picks the first released section of a changelog for its title and text,
 * and that it returns empty fields when no heading qualifies.
 */
#include <gtest/gtest.h>

#include "launcher/news/release_notes.h"

TEST(ReleaseNotes, TakesTheFirstReleasedSection) {
  // Passed over here: both Unreleased headings whatever their case, and '##' with no space. The
  // section ends at the next '## ' heading, while '###' stays inside it.
  const QString changelog = QStringLiteral(
      "# Changelog\n\n"
      "## Unreleased\n- not yet\n\n"
      "## unreleased fixes\n- neither\n"
      "##NoBlank\n"
      "## 1.0.5 (2024-05-01)  \n\n"
      "- Faster builds, see [the guide](docs/build.md) and [the site](https://varnok.example/a).\n"
      "- ![shot](img/a.png) and `--jobs`\n"
      "### Details\n- kept\n\n"
      "## Unreleased again\n"
      "## 1.0.4\n- older\n");
  const launcher::ReleaseNotes notes = launcher::release_notes(changelog);
  // The trailing spaces of the heading are trimmed from the title.
  EXPECT_EQ(notes.title, QStringLiteral("What's new in Varnok 1.0.5 (2024-05-01)"));
  // Relative links and images keep only their label, and the image's '!' stays. The absolute link
  // is kept, backticks go, and trailing blank lines are dropped.
  EXPECT_EQ(notes.text, QStringLiteral("- Faster builds, see the guide and [the site](https://varnok.example/a).\n"
                                       "- !shot and --jobs\n"
                                       "### Details\n- kept"));
}

TEST(ReleaseNotes, EmptyWithoutAReleasedHeading) {
  // Empty text, an Unreleased-only changelog, and headings of the wrong form ('##1.0.4', '###')
  // all give no notes.
  for (const char* text : {"", "# Changelog\n## Unreleased\n- x\n", "##1.0.4\n### 1.0.3\n"}) {
    const launcher::ReleaseNotes notes = launcher::release_notes(QString::fromUtf8(text));
    EXPECT_TRUE(notes.title.isEmpty()) << text;
    EXPECT_TRUE(notes.text.isEmpty()) << text;
  }
  // The last section runs to the end of the text.
  EXPECT_EQ(launcher::release_notes(QStringLiteral("## 1.0.1\n\nFirst.\n")).text, QStringLiteral("First."));
}
