// This version's release notes: the first section of CHANGELOG.md that is not
// headed "Unreleased".
#pragma once

#include <QString>

namespace launcher {

struct ReleaseNotes {
  QString title;  // "What's new in Varnok " + the heading; empty when there is none
  QString text;   // the section's Markdown, with relative links reduced to their text
};

// The notes of a changelog's text; both fields stay empty when no "## " heading
// other than an "Unreleased" one is found.
ReleaseNotes release_notes(const QString& changelog);

}  // namespace launcher
