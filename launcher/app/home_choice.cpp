/*
 * Chooses the folder the launcher looks after and decides whether it may run from there. refusal
 * matches cleaned paths against text patterns for an unpacked zip in the temporary folder or a
 * translocated macOS copy. open_home applies refusal only without --home, then loads the home, and
 * for a package folder also tests that it can be written. user_file_path gives paths in the user
 * folder only once the home has games.
 */
#include "launcher/app/home_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "os/utf8.h"

namespace launcher {
namespace {

// A file manager opens a zip by unpacking it into the temporary folder: a folder
// named like the archive, or 7-Zip's "7zO" followed by hexadecimal digits.
const QRegularExpression& zip_pattern() {
  // A path part must end in ".zip", or start with "/7zO" and hex digits, and be followed by a
  // separator or the end. ".../Temp/Varnok.zip/bin" matches and ".../Varnok.zipper" does not.
  static const QRegularExpression pattern("(\\.zip|/7zO[0-9A-Fa-f]+)(/|$)", QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

constexpr const char* kTranslocationMarker = "/AppTranslocation/";

// The text gets the platform's separators before it is turned into a path through UTF-8.
std::filesystem::path native_path(const QString& text) {
  return os::utf8_path(QDir::toNativeSeparators(text).toStdString());
}

std::filesystem::path absolute_path(const QString& text) {
  return native_path(QFileInfo(text).absoluteFilePath());
}

}  // namespace

std::optional<Refusal> refusal(const QString& app_dir, const QString& temp_dir) {
  // cleanPath gives both paths forward slashes and no trailing separator. Appending "/" to temp
  // therefore requires app to lie strictly below it, with case ignored.
  const QString app = QDir::cleanPath(app_dir);
  const QString temp = QDir::cleanPath(temp_dir);
  if (app.startsWith(temp + "/", Qt::CaseInsensitive) && zip_pattern().match(app).hasMatch())
    return Refusal{"Unpack Varnok first",
                   "Varnok is running from inside its zip file (from a temporary folder, " +
                       QDir::toNativeSeparators(app) +
                       "). Unpack the whole archive first: right-click the zip and choose Extract All. "
                       "Then run Varnok from the folder it makes."};
  if (app.contains(kTranslocationMarker))
    return Refusal{"Move Varnok first",
                   "macOS is running Varnok from a temporary read-only copy, because it came from the internet "
                   "and hasn't been moved yet. In Finder, move the whole Varnok folder somewhere else (your "
                   "Documents folder, for example), then open Varnok from there. Or, in Terminal, run xattr "
                   "-dr com.apple.quarantine on the Varnok folder."};
  return std::nullopt;
}

OpenedHome open_home(const StartOptions& options, const QString& app_dir, const QString& temp_dir) {
  const bool home_given = !options.home.isEmpty();
  // Without --home the home is searched from the program's folder. A relative --home is resolved
  // against the current directory.
  const std::filesystem::path folder =
      home_given ? absolute_path(options.home) : find_home(native_path(app_dir), {});
  const std::filesystem::path user = options.user_dir.isEmpty() ? std::filesystem::path() : absolute_path(options.user_dir);

  OpenedHome opened;
  // After a refusal or a failed load, Home keeps only its two folders, the user folder defaulting
  // to home/user, so later code still knows where they are.
  auto keep_folders_only = [&] {
    opened.home.home = folder;
    opened.home.user = user.empty() ? folder / "user" : user;
  };
  if (!home_given)
    if (std::optional<Refusal> refused = refusal(app_dir, temp_dir)) {
      opened.title = refused->title;
      opened.error = refused->text;
      keep_folders_only();
      return opened;
    }
  std::string error;
  if (!load_home(folder, user, &opened.home, &error)) {
    opened.error = QString::fromStdString(error);
    keep_folders_only();
    return opened;
  }
  // A failed write test sets the error and the title but keeps the games already loaded.
  if (opened.home.is_package && !check_home_writable(opened.home, &error)) {
    opened.title = "Varnok can't write to its folder";
    opened.error = QString::fromStdString(error);
  }
  return opened;
}

QString user_file_path(const Home& home, const QString& name) {
  // An empty path tells callers there is no user file to use.
  if (home.games.empty()) return {};
  return QString::fromStdString(os::utf8(home.user)) + QDir::separator() + name;
}

}  // namespace launcher
