/*
 * Checks how recomp::Config::load turns a TOML file into a Config record and how it reports
 * problems. Each test writes text into a temporary folder and loads it, mostly through the load
 * helper, then compares fields or error text. Value problems come back as "<path>: message", while
 * syntax and open failures also carry a line number. A load changes the record in place, so fields
 * the file does not name keep their earlier values, and a failed load leaves whatever was set
 * before the failure. Input paths are resolved against the file's folder, and other strings are
 * kept as written.
 */
#include "recomp/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::write_text;

// Loads the text as <dir>/recomp.toml into a fresh record.
struct Loaded {
  // ok holds load's return value and error holds the message it writes. path is kept so expected
  // messages can be built as path + ": " + text.
  bool ok = false;
  std::string error;
  recomp::Config config;
  std::string path;
};

// Every call writes the same <dir>/recomp.toml and replaces its earlier text, so one TempDir can
// serve several loads. Each call starts from a fresh, default-built Config.
Loaded load(const TempDir& dir, const std::string& text) {
  Loaded result;
  result.path = (dir / "recomp.toml").string();
  write_text(result.path, text);
  result.ok = result.config.load(result.path, &result.error);
  return result;
}

// A record nobody has loaded: empty input paths, 16 output files under "generated", no small-data
// bases, interrupt checks on, and no entries of any kind.
TEST(Config, NewRecordHoldsTheDefaults) {
  recomp::Config c;
  EXPECT_EQ(c.dol, "");
  EXPECT_EQ(c.symbols, "");
  EXPECT_EQ(c.directory, "generated");
  EXPECT_EQ(c.file_count, 16u);
  // The two bases are optional values, so they are unset here and compare as numbers once set.
  EXPECT_FALSE(c.sda_base);
  EXPECT_FALSE(c.sda2_base);
  EXPECT_TRUE(c.interrupt_checks);
  EXPECT_TRUE(c.exception_return.empty() && c.functions.empty() && c.jump_tables.empty() &&
              c.patches.empty() && c.hooks.empty());
}

// Each refusal is reported with the file path and the quoted message. file_count must be a whole
// number from 1 to 4096. A value too large for 32 bits, such as 4294967296 (2^32), is "not a
// positive integer", while 4294967295 fits and so fails the 4096 limit instead. Addresses must be
// non-negative whole numbers, so nan and inf are refused. Hook names must be plain C++ identifiers
// that are not reserved, and the message shows the hook address as eight upper-case hex digits,
// for example 1 as 00000001.
TEST(Config, EveryRefusalNamesTheFileAndTheReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[output]\nfile_count = 0", "output.file_count must be at least 1"},
      {"[output]\nfile_count = -1", "output.file_count must be a positive integer"},
      {"[output]\nfile_count = \"8\"", "output.file_count must be a positive integer"},
      {"[output]\nfile_count = 2.5", "output.file_count must be a positive integer"},
      {"[output]\nfile_count = 4294967296", "output.file_count must be a positive integer"},
      {"[output]\nfile_count = 4097", "output.file_count must be at most 4096"},
      {"[output]\nfile_count = 4294967295", "output.file_count must be at most 4096"},
      {"[analysis]\nsda_base = 1.5", "analysis.sda_base must be an address"},
      {"[analysis]\nsda_base = \"0x80400000\"", "analysis.sda_base must be an address"},
      {"[analysis]\nsda_base = nan", "analysis.sda_base must be an address"},
      {"[analysis]\nsda_base = inf", "analysis.sda_base must be an address"},
      {"[analysis]\nsda2_base = -8", "analysis.sda2_base must be an address"},
      {"[analysis]\nsda2_base = [1]", "analysis.sda2_base must be an address"},
      {"[analysis]\nexception_return = [\"a\", 3]", "analysis.exception_return must be a list of function names"},
      {"function = [1]", "[[function]] entries must be tables"},
      {"[[function]]\naddress = 0x80003100", "[[function]] needs address and size"},
      {"[[function]]\nsize = 8", "[[function]] needs address and size"},
      {"[[function]]\naddress = 0x80003100\nsize = \"8\"", "[[function]] needs address and size"},
      {"jump_table = [\"x\"]", "[[jump_table]] entries must be tables"},
      {"[[jump_table]]\nbctr = 1\ntable = 2", "[[jump_table]] needs bctr, table and count"},
      {"[[jump_table]]\nbctr = 1\ntable = -2\ncount = 3", "[[jump_table]] needs bctr, table and count"},
      {"patch = [[1]]", "[[patch]] entries must be tables"},
      {"[[patch]]\naddress = 0x80003100", "[[patch]] needs address and value"},
      {"[[patch]]\naddress = 0x80003100\nvalue = 0x100000000", "[[patch]] needs address and value"},
      {"hook = [true]", "[[hook]] entries must be tables"},
      {"[[hook]]\nfunction = \"f\"", "[[hook]] needs an address"},
      {"[[hook]]\naddress = \"0x80003100\"\nfunction = \"f\"", "[[hook]] needs an address"},
      {"[[hook]]\naddress = 0x80003100", "[[hook]] needs a function name"},
      {"[[hook]]\naddress = 0x80003100\nfunction = \"\"", "[[hook]] needs a function name"},
      {"[[hook]]\naddress = 0x80003100\nfunction = 5", "[[hook]] needs a function name"},
      {"[[hook]]\naddress = 0x80003100\nfunction = \"a b\"",
       "[[hook]] at 80003100: function \"a b\" is not a C++ identifier"},
      {"[[hook]]\naddress = 0x8000abcd\nfunction = \"9lives\"",
       "[[hook]] at 8000ABCD: function \"9lives\" is not a C++ identifier"},
      {"[[hook]]\naddress = 1\nfunction = \"f(); system(x)\"",
       "[[hook]] at 00000001: function \"f(); system(x)\" is not a C++ identifier"},
      {"[[hook]]\naddress = 1\nfunction = \"ns::f\"", "[[hook]] at 00000001: function \"ns::f\" is not a C++ identifier"},
      {"[[hook]]\naddress = 1\nfunction = \"caf\u00e9\"",
       "[[hook]] at 00000001: function \"caf\u00e9\" is not a C++ identifier"},
      // Identifiers that would clash with C++ or with the generated code.
      {"[[hook]]\naddress = 1\nfunction = \"main\"",
       "[[hook]] at 00000001: function \"main\" is a name C++ or the generated code keeps for itself"},
      {"[[hook]]\naddress = 1\nfunction = \"int\"",
       "[[hook]] at 00000001: function \"int\" is a name C++ or the generated code keeps for itself"},
      {"[[hook]]\naddress = 1\nfunction = \"ctx\"",
       "[[hook]] at 00000001: function \"ctx\" is a name C++ or the generated code keeps for itself"},
      {"[[hook]]\naddress = 1\nfunction = \"__hook\"",
       "[[hook]] at 00000001: function \"__hook\" is a name C++ or the generated code keeps for itself"},
      {"[[hook]]\naddress = 1\nfunction = \"_Hook\"",
       "[[hook]] at 00000001: function \"_Hook\" is a name C++ or the generated code keeps for itself"},
  };
  // A new TempDir for each case keeps files from earlier cases out of the way.
  for (const Case& c : cases) {
    TempDir dir;
    Loaded l = load(dir, c.text);
    EXPECT_FALSE(l.ok) << c.text;
    // Value errors carry no line number, unlike the syntax errors checked further down.
    EXPECT_EQ(l.error, l.path + ": " + c.message) << c.text;
  }
}

// The 1..4096 check runs on the final value even when the file has no [output] table, so a value
// of 0 set by the caller fails an empty file.
TEST(Config, KeptFileCountOfZeroIsRefusedToo) {
  TempDir dir;
  std::string path = (dir / "recomp.toml").string();
  write_text(path, "");
  recomp::Config c;
  c.file_count = 0;
  std::string error;
  EXPECT_FALSE(c.load(path, &error));
  EXPECT_EQ(error, path + ": output.file_count must be at least 1");
}

// An empty file keeps directory, file_count and interrupt_checks as they were, but dol and symbols
// are set from each file and so become empty.
TEST(Config, EmptyFileKeepsDefaultsAndClearsThePaths) {
  TempDir dir;
  std::string path = (dir / "recomp.toml").string();
  write_text(path, "");
  recomp::Config c;
  c.dol = "old.dol";
  c.symbols = "old.txt";
  c.directory = "kept";
  c.file_count = 3;
  c.interrupt_checks = false;
  std::string error;
  ASSERT_TRUE(c.load(path, &error)) << error;
  EXPECT_EQ(c.dol, "");
  EXPECT_EQ(c.symbols, "");
  EXPECT_EQ(c.directory, "kept");
  EXPECT_EQ(c.file_count, 3u);
  EXPECT_FALSE(c.interrupt_checks);
}

// 8.0 is read as 8 because it is a whole number. true is read as address 1, and the integer 0
// turns the flag off. Duplicate exception_return names collapse, because the field is a set.
TEST(Config, NumbersAndFlagsAcceptTheirAlternativeForms) {
  TempDir dir;
  Loaded l = load(dir, R"(
[output]
file_count = 8.0
directory = "out/../gen"
[analysis]
sda_base = 0x80400000
sda2_base = true
interrupt_checks = 0
exception_return = ["__OSDispatch", "b", "__OSDispatch"]
)");
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_EQ(l.config.file_count, 8u);
  // Only the input paths are resolved; the output directory is left as written.
  EXPECT_EQ(l.config.directory, "out/../gen");  // as written, not resolved
  EXPECT_EQ(l.config.sda_base, 0x80400000u);
  EXPECT_EQ(l.config.sda2_base, 1u);
  EXPECT_FALSE(l.config.interrupt_checks);
  EXPECT_EQ(l.config.exception_return, (std::set<std::string>{"__OSDispatch", "b"}));

  // These are the limits: file_count exactly 4096, the largest 32-bit address written as a float,
  // and address 0, which counts as set.
  Loaded limits = load(dir, "[output]\nfile_count = 4096\n[analysis]\nsda_base = 4294967295.0\nsda2_base = 0");
  ASSERT_TRUE(limits.ok) << limits.error;
  EXPECT_EQ(limits.config.file_count, 4096u);
  EXPECT_EQ(limits.config.sda_base, 0xFFFFFFFFu);
  EXPECT_EQ(limits.config.sda2_base, 0u);
}

// A key whose value has the wrong kind counts as absent here: a string flag, a non-list
// exception_return, a numeric directory, and entry lists that are a single table, a number or a
// string. None of these fail the load.
TEST(Config, ValuesOfTheWrongKindAreIgnoredWhereTheyMayBe) {
  TempDir dir;
  Loaded l = load(dir, R"(
analysis = { interrupt_checks = "no", exception_return = "single" }
output = { directory = 7 }
function = { address = 1, size = 2 }
jump_table = 5
patch = "x"
hook = {}
)");
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_TRUE(l.config.interrupt_checks);
  EXPECT_TRUE(l.config.exception_return.empty());
  EXPECT_EQ(l.config.directory, "generated");
  EXPECT_TRUE(l.config.functions.empty() && l.config.jump_tables.empty() && l.config.patches.empty() &&
              l.config.hooks.empty());

  // Table and key names are case-sensitive; unknown ones are ignored.
  Loaded other = load(dir, "[Output]\nfile_count = 0\n[output]\nFile_Count = 0\nextra = 1\n[mystery]\nx = 1");
  EXPECT_TRUE(other.ok) << other.error;
  EXPECT_EQ(other.config.file_count, 16u);
}

// Functions keep every entry in file order, duplicates included. Patches and hooks are keyed by
// address, so a later entry at the same address replaces the earlier one. A name that is not a
// string reads as "". skip and return accept true or 1.
TEST(Config, EntriesInFileOrderWithLaterPatchesAndHooksWinning) {
  TempDir dir;
  Loaded l = load(dir, R"(
[[function]]
address = 0x80003100
size = 0x40
name = "first"
[[function]]
address = 0x80003100
size = 0x20
[[function]]
address = 0x80004000
size = 8
name = 12

[[jump_table]]
bctr = 0x80003120
table = 0x80400000
count = 4

[[patch]]
address = 0x80003104
value = 0x60000000
[[patch]]
address = 0x80003104
value = 0x4E800020
[[patch]]
address = 0x80003100
value = 0

[[hook]]
address = 0x80003108
function = "old_hook"
skip = true
[[hook]]
address = 0x80003108
function = "_hook2"
skip = 1
[[hook]]
address = 0x8000310C
function = "Ret_3"
return = true
skip = "yes"
)");
  ASSERT_TRUE(l.ok) << l.error;
  const recomp::Config& c = l.config;
  ASSERT_EQ(c.functions.size(), 3u);
  EXPECT_EQ(c.functions[0].name, "first");
  EXPECT_EQ(c.functions[0].size, 0x40u);
  EXPECT_EQ(c.functions[1].address, 0x80003100u);
  EXPECT_EQ(c.functions[1].size, 0x20u);
  EXPECT_EQ(c.functions[1].name, "");
  EXPECT_EQ(c.functions[2].name, "");
  ASSERT_EQ(c.jump_tables.size(), 1u);
  EXPECT_EQ(c.jump_tables[0].bctr, 0x80003120u);
  EXPECT_EQ(c.jump_tables[0].table, 0x80400000u);
  EXPECT_EQ(c.jump_tables[0].count, 4u);
  // The map is sorted by address, so 0x80003100 comes first although it was written last, and
  // 0x80003104 keeps only the second value.
  EXPECT_EQ(c.patches, (std::map<uint32_t, uint32_t>{{0x80003100, 0}, {0x80003104, 0x4E800020}}));
  ASSERT_EQ(c.hooks.size(), 2u);
  const recomp::Hook& h1 = c.hooks.at(0x80003108);
  EXPECT_EQ(h1.address, 0x80003108u);
  EXPECT_EQ(h1.function, "_hook2");
  EXPECT_TRUE(h1.skip);
  // returns stays false when the entry has no return key.
  EXPECT_FALSE(h1.returns);
  const recomp::Hook& h2 = c.hooks.at(0x8000310C);
  EXPECT_EQ(h2.function, "Ret_3");
  // skip = "yes" is neither a boolean nor a number, so it reads as false.
  EXPECT_FALSE(h2.skip);
  EXPECT_TRUE(h2.returns);

  // Arrays of inline tables read the same as [[...]] sections.
  Loaded inline_tables = load(dir, R"(
function = [ { address = 0x80003100, size = 0x40, name = "first" }, { address = 1, size = 2 } ]
hook = [ { address = 0x80003108, function = "h", return = 1 } ]
)");
  ASSERT_TRUE(inline_tables.ok) << inline_tables.error;
  ASSERT_EQ(inline_tables.config.functions.size(), 2u);
  EXPECT_EQ(inline_tables.config.functions[0].name, "first");
  EXPECT_EQ(inline_tables.config.functions[1].address, 1u);
  EXPECT_TRUE(inline_tables.config.hooks.at(0x80003108).returns);
}

// file_count and the first patch are stored before the second patch fails. The hook that follows
// is never added, so the error stops the load part way through.
TEST(Config, FailedLoadKeepsWhatCameBefore) {
  TempDir dir;
  Loaded l = load(dir, R"(
[output]
file_count = 4
[[patch]]
address = 1
value = 2
[[patch]]
address = 3
[[hook]]
address = 4
function = "h"
)");
  EXPECT_FALSE(l.ok);
  EXPECT_EQ(l.error, l.path + ": [[patch]] needs address and value");
  EXPECT_EQ(l.config.file_count, 4u);
  EXPECT_EQ(l.config.patches, (std::map<uint32_t, uint32_t>{{1, 2}}));
  EXPECT_TRUE(l.config.hooks.empty());
}

// A relative dol or symbols path is joined to the folder that holds recomp.toml and its "." and
// ".." steps are folded away. For example, ../shared/symbols.txt from <dir>/game becomes
// <dir>/shared/symbols.txt. Absolute paths are kept exactly, dots included, and an empty path
// stays empty.
TEST(Config, InputPathsResolveAgainstTheFileFolder) {
  TempDir dir;
  std::string folder = (dir / "game").string();
  std::string path = folder + "/recomp.toml";
  struct Case {
    std::string written;
    std::string want;
  };
  const Case cases[] = {
      {"main.dol", folder + "/main.dol"},
      {"./orig/../sys/./main.dol", folder + "/sys/main.dol"},
      {"../shared/symbols.txt", dir.path().string() + "/shared/symbols.txt"},
      {"/abs/./x/../main.dol", "/abs/./x/../main.dol"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case and loaded into a fresh record.
    write_text(path, "[input]\ndol = \"" + c.written + "\"\nsymbols = \"" + c.written + "\"\n");
    recomp::Config config;
    std::string error;
    ASSERT_TRUE(config.load(path, &error)) << error;
    EXPECT_EQ(config.dol, c.want) << c.written;
    EXPECT_EQ(config.symbols, c.want) << c.written;
  }
  // A value that is not a string gives an empty path.
  write_text(path, "[input]\ndol = \"sys/main.dol\"\nsymbols = 3\n");
  recomp::Config other;
  other.symbols = "before";
  std::string error;
  ASSERT_TRUE(other.load(path, &error)) << error;
  EXPECT_EQ(other.dol, folder + "/sys/main.dol");
  EXPECT_EQ(other.symbols, "");
}

TEST(Config, SyntaxAndOpenErrorsCarryTheLine) {
  TempDir dir;
  Loaded l = load(dir, "# one\n\n[output]\nfile_count = 4\n\n\nthis is not toml\n");
  EXPECT_FALSE(l.ok);
  std::string prefix = l.path + ":7: ";
  EXPECT_EQ(l.error.substr(0, prefix.size()), prefix) << l.error;
  EXPECT_GT(l.error.size(), prefix.size());

  std::string missing = (dir / "nope.toml").string();
  recomp::Config c;
  std::string error;
  EXPECT_FALSE(c.load(missing, &error));
  EXPECT_EQ(error, missing + ":0: File could not be opened for reading");

  // A folder in the file's place would read as an empty file, all defaults; a named
  // pipe would keep the load waiting.
  std::filesystem::create_directories(dir / "folder.toml");
  EXPECT_FALSE(c.load((dir / "folder.toml").string(), &error));
  EXPECT_EQ(error, (dir / "folder.toml").string() + ": a folder, not a file");
  // mkfifo (POSIX) creates a named pipe in the folder, and the test stops if it cannot.
  ASSERT_EQ(::mkfifo((dir / "pipe.toml").c_str(), 0600), 0);
  EXPECT_FALSE(c.load((dir / "pipe.toml").string(), &error));
  EXPECT_EQ(error, (dir / "pipe.toml").string() + ": not a regular file");
}

}  // namespace
