// The built game reads images.toml with a reader of its own: it must give back every path
// the builder writes, read every hand-edited form as the builder's TOML library does, and
// refuse with a reason what that library refuses too.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <toml++/toml.h>

#include "app/images.h"
#include "images_file.h"
#include "support/temp_dir.h"

using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

// What the builder's library reads under GZXE01: the string, "" for no string, or
// nullopt when the text is no TOML at all.
std::optional<std::string> library_reads(const std::string& text) {
  // Parses with toml++ and catches its parse_error. A missing key and a value that is not a string
  // both come back as "", because value<std::string>() is empty in both cases and value_or fills
  // it. So "GZXE01 = 5" reads the same as an absent key, and the tests expect the runtime reader
  // to agree.
  try {
    const toml::table table = toml::parse(text);
    return table["GZXE01"].value<std::string>().value_or("");
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

// The paths cover quotes, line feeds, CR LF, tab, escape and DEL control bytes, backslashes, runs
// of quotes near a line end, and multi-byte UTF-8. These are the characters most likely to break a
// string written to TOML by hand.
TEST(ImagesFile, EveryPathTheBuilderWritesReadsBackUnchanged) {
  const std::string paths[] = {
      "/plain/tl1.iso",
      "C:\\Games\\Tarnello\\tl1.iso",
      "/it's \"mine\".iso",
      "/new\nline.iso",
      "/new\nline's.iso",
      "/quotes\"\"\"\nin.iso",
      "/ends in quotes''\n''",
      "/tab\there.iso",
      "/esc\x1b[31m.iso",
      "/cr\r\nlf.iso",
      "/del\x7f.iso",
      "/back\\\nslash.iso",
      "/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.iso",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TempDir dir;
    std::string error;
    // A second game's entry is written first, so the file holds two keys and the reader must pick
    // GZXE01 out of them rather than take the only value.
    ASSERT_TRUE(app::remember_image(dir.path(), "GZXE02", "/other.iso", &error)) << error;
    ASSERT_TRUE(app::remember_image(dir.path(), "GZXE01", path, &error)) << error;
    const std::string text = read_text(dir / "images.toml");
    std::string image, reason;
    // The same text is read by both readers: here the runtime's own parser, below the app's reader
    // through the file, and each must return the path byte for byte.
    ASSERT_TRUE(ppc::remembered_image_in(text, "GZXE01", &image, &reason)) << reason << "\n" << text;
    EXPECT_EQ(image, path) << text;
    EXPECT_EQ(app::remembered_image(dir.path(), "GZXE01"), path);
  }
}

// Each path is refused before anything is written. That is why no images.toml may exist
// afterwards, even though the directory is fresh.
TEST(ImagesFile, PathsTheFileCannotHoldAreRefusedByTheBuilder) {
  // Written as they are, these would read back as other paths (or not at all).
  for (const std::string path : {"/bad\xFF.iso", "\n/leading line feed.iso", "/three'''\nquotes.iso"}) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(app::remember_image(dir.path(), "GZXE01", path, &error)) << path;
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the path followed by ": its path ".
    EXPECT_EQ(error.rfind(path + ": its path ", 0), 0u) << error;
    EXPECT_NE(error.find("rename it"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "images.toml"));
  }
}

// Each expected value is first checked against toml++ itself, so the table cannot drift from what
// the builder's library reads.
TEST(ImagesFile, HandEditedFormsReadAsTheLibraryReadsThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\xEF\xBB\xBFGZXE01 = '/bom.iso'\n", "/bom.iso"},
      {"# note\r\nGZXE01 = \"/crlf.iso\" # trailing\r\n", "/crlf.iso"},
      {"\"GZXE01\" = '/quoted.iso'", "/quoted.iso"},
      {"'GZXE01'='/literal-key.iso'", "/literal-key.iso"},
      {"\"GZXE\\u00301\" = '/escaped-key.iso'", "/escaped-key.iso"},
      {"gzxe01 = '/other-case.iso'", ""},
      {"GZXE02 = '/another-game.iso'", ""},
      {"GZXE01 = 5\n", ""},
      {"GZXE01 = ['/in-array.iso']", ""},
      {"GZXE01.x = '/dotted.iso'", ""},
      {"[other]\nGZXE01 = '/in-a-table.iso'\n", ""},
      {"[[other]]\nGZXE01 = '/in-an-array-of-tables.iso'\n", ""},
      {"GZXE01 = '/first.iso'\n[t]\nGZXE01 = '/in-table.iso'\n", "/first.iso"},
      {"other = '''\nGZXE01 = '/fake.iso'\n'''\nGZXE01 = '/real.iso'\n", "/real.iso"},
      {"other = \"\"\"\\\n   GZXE01 = 'x'\"\"\"\nGZXE01 = '/after-basic.iso'", "/after-basic.iso"},
      {"GZXE01 = '''\n/multi\nline.iso'''", "/multi\nline.iso"},
      {"GZXE01 = '''\r\n/multi\r\nline.iso'''", "/multi\nline.iso"},
      {"GZXE01 = \"\"\"/joined \\\n    line.iso\"\"\"", "/joined line.iso"},
      {"GZXE01 = '''a''''", "a'"},
      {"GZXE01 = \"\"\"a\"\"\"\"\"", "a\"\""},
      {"GZXE01 = \"\\u00E9\\U0001F600\\t\\\\\"", "\xC3\xA9\xF0\x9F\x98\x80\t\\"},
      {"list = [\n  1, # one\n  'two',\n  [3, {a = 'GZXE01'}], \"]\",\n]\nGZXE01 = '/after-array.iso'", "/after-array.iso"},
      {"when = 1979-05-27 07:32:00Z\nday = 1979-05-27\nGZXE01 = '/after-dates.iso'", "/after-dates.iso"},
      {"t = { x = 1, y = 'GZXE01 = no', z = { w = [] } }\nGZXE01 = '/after-inline.iso'", "/after-inline.iso"},
      {"a.b.c = 1\nn = -1.5e3\nf = +inf\nGZXE01 = '/after-keys.iso'", "/after-keys.iso"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(library_reads(text), expected);
    // The image starts as "stale" so that a result of "" proves the reader cleared it rather than
    // leaving it untouched.
    std::string image = "stale", reason;
    // All of these are well-formed, so the reader must return true even where the key is absent,
    // nested, of another case, or not a string.
    ASSERT_TRUE(ppc::remembered_image_in(text, "GZXE01", &image, &reason)) << reason;
    EXPECT_EQ(image, expected);
  }
}

// Every text here is one the library rejects. The runtime must also fail, with a reason that
// starts with the 1-based line of the fault.
TEST(ImagesFile, WhatTheLibraryRefusesIsRefusedWithTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"GZXE01 = '/a.iso'\nGZXE01 = '/b.iso'\n", "line 2: the game's key is given twice"},
      {"GZXE01.x = 1\nGZXE01 = '/b.iso'\n", "line 2: the game's key is given twice"},
      {"\nGZXE01 = 'unterminated\n", "line 2: a string has no closing quote"},
      {"GZXE01 = '''never closed\n", "line 2: a multi-line string has no closing quotes"},
      {"GZXE01 = \"\\e[31m\"", "line 1: a string holds an unknown escape"},
      {"GZXE01 = \"\\uD800\"", "line 1: a \\u escape names no character"},
      {"GZXE01 = '/a.iso' trailing", "line 1: something follows a value on its line"},
      {"GZXE01 = '/a\x01.iso'", "line 1: a string holds a control character"},
      {"GZXE01 = '\xFF'", "line 1: the file is not UTF-8 text"},
      {"GZXE01 = '/a.iso'\rGZXE02 = '/b.iso'", "line 1: something follows a value on its line"},
      {"GZXE01 '/no-equals.iso'", "line 1: a key is not followed by \"=\""},
      {"x = [1 2]\nGZXE01 = '/b.iso'", "line 1: an array's values are not separated by commas"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(library_reads(text), std::nullopt);
    std::string image, reason;
    EXPECT_FALSE(ppc::remembered_image_in(text, "GZXE01", &image, &reason));
    EXPECT_EQ(reason, expected);
  }
}

// A missing file counts as success with nothing remembered. Every other failure names the file in
// its message.
TEST(ImagesFile, TheFileItself) {
  TempDir dir;
  std::string image = "stale", error;
  EXPECT_TRUE(ppc::remembered_image((dir / "images.toml").string(), "GZXE01", &image, &error));
  EXPECT_EQ(image, "");  // no file: nothing remembered

  // The directory is named images.toml, so only the file-type check can tell it apart from the
  // file.
  std::filesystem::create_directories(dir / "folder" / "images.toml");
  EXPECT_FALSE(ppc::remembered_image((dir / "folder" / "images.toml").string(), "GZXE01", &image, &error));
  EXPECT_EQ(error, "The list of remembered disc images, " + (dir / "folder" / "images.toml").string() +
                       ", is a folder, not a file.");

  // A named pipe is refused at once instead of blocking the game for ever.
  const std::string fifo = (dir / "pipe.toml").string();
  // Creating the FIFO with mode 0600 must succeed, or the pipe check below would test nothing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ppc::remembered_image(fifo, "GZXE01", &image, &error));
  EXPECT_EQ(error, "The list of remembered disc images, " + fifo + ", is not a regular file (a pipe or a device?).");

  write_text(dir / "broken.toml", "GZXE01 = 'x\n");
  EXPECT_FALSE(ppc::remembered_image((dir / "broken.toml").string(), "GZXE01", &image, &error));
  EXPECT_EQ(error, "The list of remembered disc images, " + (dir / "broken.toml").string() +
                       ", cannot be read (line 1: a string has no closing quote): build the game again to write it anew.");
}
