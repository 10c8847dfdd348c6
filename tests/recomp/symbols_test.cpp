/*
 * Checks the symbol file reader and writer against its text format. Each test fills a SymbolFile
 * either by parse on a string or by load on a file, then compares the resulting Symbol records
 * with ones built by make. It also checks serialize output both letter for letter and by reading
 * it back through parse. Errors must come back as "line N: reason", with load adding the path in
 * front. Parse appends to the symbols already held, and on a bad line it stops there but keeps
 * everything read before it.
 */
#include "recomp/symbols.h"

#include <gtest/gtest.h>

#include "recomp/file_io.h"
#include "support/temp_dir.h"

namespace {

using recomp::Symbol;
using recomp::SymbolFile;

// The defaults match a line that has no trailing comment: type kNone, no size, empty scope and no
// attributes. This way each table row only spells out the fields its line actually sets.
Symbol make(std::string name, std::string section, uint32_t address, uint32_t type = Symbol::kNone,
            std::optional<uint32_t> size = std::nullopt, std::string scope = "",
            std::map<std::string, std::string> attributes = {}) {
  Symbol s;
  s.name = std::move(name);
  s.section = std::move(section);
  s.address = address;
  s.type = type;
  s.size = size;
  s.scope = std::move(scope);
  s.attributes = std::move(attributes);
  return s;
}

// Prints every field so that a failed comparison shows which one differs. An unset size prints as
// "-", which keeps it apart from a real size of 0. Attributes come out in the map's key order.
std::string describe(const Symbol& s) {
  std::string text = "name[" + s.name + "] section[" + s.section + "] address " + std::to_string(s.address) +
                     " type " + std::to_string(s.type) + " size " + (s.size ? std::to_string(*s.size) : "-") +
                     " scope[" + s.scope + "]";
  for (const auto& [k, v] : s.attributes) text += " " + k + "=" + v;
  return text;
}

// A line reads as name, '=', an optional section, the address, ';' and an optional "//" comment of
// key:value words. The section is split off at the last colon, so "a:b:0x10" gives section "a:b"
// and address 0x10. Only the ends of the whole value are trimmed, which is why ".data " keeps its
// inner space. A leading 0 does not mean octal: "010" is 10.
TEST(SymbolFile, ReadsOneSymbolPerLine) {
  struct Case {
    const char* line;
    Symbol want;
  };
  // In the comment words, a later type or size replaces an earlier one, but an unknown type such
  // as "bogus" or "Function" is ignored. A word with no colon becomes an attribute with an empty
  // value, and that includes a second "//". An empty scope leaves the scope empty. Text between
  // ';' and "//" is dropped, and so is a trailing '\r'.
  const Case cases[] = {
      {"main = .text:0x80003100; // type:function size:0x2C scope:global align:4",
       make("main", ".text", 0x80003100, Symbol::kFunction, 0x2C, "global", {{"align", "4"}})},
      {"foo = 0x80000000;", make("foo", "", 0x80000000)},
      {"foo = a:b:0x10;", make("foo", "a:b", 0x10)},
      {"  spaced name  =  .data :0x10 ;", make("spaced name", ".data ", 0x10)},
      {"max = 4294967295;", make("max", "", 0xFFFFFFFF)},
      {"ten = 010;", make("ten", "", 10)},
      {"upper = 0XaBcD;", make("upper", "", 0xABCD)},
      {"one = 0x1;", make("one", "", 1)},
      {"\"a = b; c\" = .text:0x4;", make("a = b; c", ".text", 4)},
      {"\"q\" junk here = 0x4;", make("q", "", 4)},
      {"\"\" = 0x4;", make("", "", 4)},
      {"x = 1; ignored text // scope:local", make("x", "", 1, Symbol::kNone, std::nullopt, "local")},
      {"x = 1; ignored text with no comment", make("x", "", 1)},
      {"x = 1; // type:Function", make("x", "", 1)},
      {"x = 1; // type:function type:label", make("x", "", 1, Symbol::kLabel)},
      {"x = 1; // type:object type:bogus", make("x", "", 1, Symbol::kObject)},
      {"x = 1; // size:7 size:0x10", make("x", "", 1, Symbol::kNone, 0x10)},
      {"x = 1; // noreturn data:string:utf8 k:", make("x", "", 1, Symbol::kNone, std::nullopt, "",
                                                        {{"noreturn", ""}, {"data", "string:utf8"}, {"k", ""}})},
      {"x = 1; //\ttype:label\tz:1 // y", make("x", "", 1, Symbol::kLabel, std::nullopt, "", {{"z", "1"}, {"//", ""}, {"y", ""}})},
      {"x = 1;// size:0", make("x", "", 1, Symbol::kNone, 0)},
      {"x = 1; // scope:", make("x", "", 1)},
      {"x = .text:0x8;\r", make("x", ".text", 8)},
      {"x = .text:0x8; // scope:global\r", make("x", ".text", 8, Symbol::kNone, std::nullopt, "global")},
  };
  // Each case gets a fresh SymbolFile because parse appends to the symbols already present.
  for (const Case& c : cases) {
    SymbolFile file;
    std::string error;
    ASSERT_TRUE(file.parse(c.line, &error)) << c.line << ": " << error;
    // This must hold before symbols[0] is read on the next line, so it is an ASSERT rather than an
    // EXPECT.
    ASSERT_EQ(file.symbols.size(), 1u) << c.line;
    EXPECT_EQ(file.symbols[0], c.want) << c.line << "\n got  " << describe(file.symbols[0]) << "\n want "
                                       << describe(c.want);
  }
}

TEST(SymbolFile, BadLinesSayWhatAndWhere) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"\"open = 0x1;", "line 1: unterminated quoted name"},
      {"foo 0x80000000;", "line 1: expected '='"},
      {"\"foo\" 0x1;", "line 1: expected '='"},
      {"foo = 0x80000000", "line 1: expected ';'"},
      {"foo = 0x80000000 // type:function", "line 1: expected ';'"},
      {"foo = .text: 0x80000000;", "line 1: bad address '.text: 0x80000000'"},
      {"foo = 0x100000000;", "line 1: bad address '0x100000000'"},
      {"foo = 4294967296;", "line 1: bad address '4294967296'"},
      {"foo = 0x;", "line 1: bad address '0x'"},
      {"foo = ;", "line 1: bad address ''"},
      {"foo = .text:;", "line 1: bad address '.text:'"},
      {"foo = -1;", "line 1: bad address '-1'"},
      {"foo = +1;", "line 1: bad address '+1'"},
      {"foo = 12h;", "line 1: bad address '12h'"},
      {"foo = 0x1G;", "line 1: bad address '0x1G'"},
      {"foo = 1; // size:", "line 1: bad size ''"},
      {"foo = 1; // size:0x1FFFFFFFF", "line 1: bad size '0x1FFFFFFFF'"},
      {"foo = 1; // size:ten", "line 1: bad size 'ten'"},
      {"// comment\n\nbad line\n", "line 3: expected '='"},
      {"a = 1;\r\n   \r\n\t// c\r\nb = 2; // size:x\r\n", "line 4: bad size 'x'"},
  };
  for (const Case& c : cases) {
    SymbolFile file;
    std::string error;
    EXPECT_FALSE(file.parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    // With a null error pointer, parse still fails and still returns false.
    SymbolFile quiet;
    EXPECT_FALSE(quiet.parse(c.text, nullptr)) << c.text;
  }
}

TEST(SymbolFile, StopsAtTheFirstBadLineKeepingEarlierSymbols) {
  SymbolFile file;
  file.symbols.push_back(make("kept", "", 0));
  std::string error;
  EXPECT_FALSE(file.parse("a = 1;\nb = 2;\nc = x;\nd = 4;\n", &error));
  EXPECT_EQ(error, "line 3: bad address 'x'");
  ASSERT_EQ(file.symbols.size(), 3u);
  EXPECT_EQ(file.symbols[0].name, "kept");
  EXPECT_EQ(file.symbols[2].name, "b");
}

// Blank lines, whitespace, a lone "\r" and comment-only lines all parse successfully and add
// nothing.
TEST(SymbolFile, BlankAndCommentOnlyTextHasNoSymbols) {
  for (const char* text : {"", "\n", "  \t\r\n", "// just a comment", "\n// one\n   // two\n\n", "\r"}) {
    SymbolFile file;
    std::string error;
    EXPECT_TRUE(file.parse(text, &error)) << error;
    EXPECT_TRUE(file.symbols.empty());
  }
}

// The CR before each LF is stripped, and the last line is still read even though no line feed
// follows it.
TEST(SymbolFile, LastLineWithoutLineFeedAndCrLfLines) {
  SymbolFile file;
  ASSERT_TRUE(file.parse("a = 0x1;\r\nb = 0x2; // type:label\r\nc = 0x3;", nullptr));
  ASSERT_EQ(file.symbols.size(), 3u);
  EXPECT_EQ(file.symbols[1], make("b", "", 2, Symbol::kLabel));
  EXPECT_EQ(file.symbols[2].name, "c");
}

TEST(SymbolFile, NamesKeepControlCharacters) {
  // A carriage return inside a name is part of the name; only the ends of a plain
  // name are trimmed, and a quoted name is taken whole.
  SymbolFile file;
  // A plain name keeps the '\r' inside it. The quoted names keep their '\r', \x01 and \x7f bytes
  // exactly.
  ASSERT_TRUE(file.parse("a\rb = 0x10;\n\"\rq\r\" = 0x20;\n\"\x01\x7f\" = 0x30;\n", nullptr));
  ASSERT_EQ(file.symbols.size(), 3u);
  EXPECT_EQ(file.symbols[0].name, "a\rb");
  EXPECT_EQ(file.symbols[1].name, "\rq\r");
  EXPECT_EQ(file.symbols[2].name, "\x01\x7f");

  // And through a file on disk, byte for byte.
  testing_support::TempDir dir;
  // Writing the serialized text out and loading it back shows that the quoting survives a round
  // trip through a real file.
  std::string path = (dir / "symbols.txt").string();
  std::string text = file.serialize();
  ASSERT_TRUE(recomp::write_file(path, text.data(), text.size(), nullptr));
  SymbolFile loaded;
  std::string error;
  ASSERT_TRUE(loaded.load(path, &error)) << error;
  EXPECT_EQ(loaded.symbols, file.symbols);
}

// The address is always "0x" plus eight uppercase hex digits, while the size is unpadded (0x2C,
// 0x0). A section is written before the address with a colon. The comment follows the order type,
// size, scope, then attributes, with an empty-valued attribute written as a bare key. The comment
// is left out entirely when there is nothing to put in it. The empty name and names holding a
// space, '=', ';' or a leading "//" are written in quotes.
TEST(SymbolFile, SerializesInTheFileFormat) {
  SymbolFile file;
  file.symbols = {
      make("main", ".text", 0x80003100, Symbol::kFunction, 0x2C, "global", {{"align", "4"}, {"noreturn", ""}}),
      make("plain", "", 0x10),
      make("a b", ".data", 0x80400000, Symbol::kObject, 0),
      make("", "", 0, Symbol::kLabel),
      make("x=y", "", 1, 9),  // an unknown type writes nothing
      make("semi;colon", "", 2),
      make("//looks like a comment", "", 3),
  };
  EXPECT_EQ(file.serialize(),
            "main = .text:0x80003100; // type:function size:0x2C scope:global align:4 noreturn\n"
            "plain = 0x00000010;\n"
            "\"a b\" = .data:0x80400000; // type:object size:0x0\n"
            "\"\" = 0x00000000; // type:label\n"
            "\"x=y\" = 0x00000001;\n"
            "\"semi;colon\" = 0x00000002;\n"
            "\"//looks like a comment\" = 0x00000003;\n");
  // A file with no symbols serializes to the empty string.
  EXPECT_EQ(SymbolFile{}.serialize(), "");
}

// The round trip covers the limits: address and size of 0xFFFFFFFF, size 0, an empty name, a tab
// in a name, an attribute value containing a colon, and section "a:b". That section reads back
// whole because the address is split off at the last colon.
TEST(SymbolFile, SerializedSymbolsReadBackEqual) {
  SymbolFile file;
  file.symbols = {
      make("main", ".text", 0x80003100, Symbol::kFunction, 0x2C, "global", {{"align", "4"}}),
      make("with blank", "", 0xFFFFFFFF, Symbol::kObject, 0xFFFFFFFF),
      make("", "a:b", 0, Symbol::kLabel, 0, "local", {{"k", ""}, {"v", "a:b"}}),
      make("tab\there", ".sdata", 0x80500000),
      make("x=y;z", ".bss", 12, Symbol::kNone, std::nullopt, "weak"),
      make("//comment-like", ".text", 4),
  };
  SymbolFile back;
  std::string error;
  ASSERT_TRUE(back.parse(file.serialize(), &error)) << error;
  EXPECT_EQ(back.symbols, file.symbols);
}

// A file that cannot be opened reports "cannot open <path>". A parse failure gets "<path>: " put
// in front of its line message.
TEST(SymbolFile, LoadMessagesNameThePath) {
  testing_support::TempDir dir;
  std::string missing = (dir / "missing.txt").string();
  std::string bad = (dir / "bad.txt").string();
  testing_support::write_text(bad, "// header\nok = 0x1;\nbad = .text:zz;\n");
  SymbolFile file;
  std::string error;
  EXPECT_FALSE(file.load(missing, &error));
  EXPECT_EQ(error, "cannot open " + missing);
  EXPECT_FALSE(file.load(bad, &error));
  EXPECT_EQ(error, bad + ": line 3: bad address '.text:zz'");
  ASSERT_EQ(file.symbols.size(), 1u);
}

}  // namespace
