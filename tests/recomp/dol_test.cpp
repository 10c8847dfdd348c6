/*
 * Tests recomp::Dol, which parses the bytes of a DOL executable image, and recomp::DolBuilder,
 * which writes one. As these tests use it, the 0x100-byte header has 18 slots of four-byte
 * big-endian words: file offsets from 0x00, load addresses from 0x48 and sizes from 0x90. Slots 0
 * to 6 are text and slots 7 to 17 are data. The bss address, bss size and entry point sit at 0xD8,
 * 0xDC and 0xE0. parse keeps the bytes and lists each non-empty slot as a section in slot order.
 * section_at, data_at and read_u32 answer only for a range that lies wholly inside one section.
 * The builder lays sections out after the header on 32-byte boundaries, and the file round trip
 * uses write_file and load.
 */
#include "recomp/dol.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "recomp/file_io.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v most significant byte first, the byte order of the header words.
void put32(Bytes& b, std::size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

// Reads back a word written by put32.
uint32_t get32(const Bytes& b, std::size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A header alone, or a header followed by `extra` bytes, with one slot filled.
Bytes with_slot(std::size_t file_size, int slot, uint32_t offset, uint32_t address, uint32_t size) {
  // The slot number picks which header words are set. For example, slot 17 writes offsets 0x44,
  // 0x8C and 0xD4.
  Bytes b(file_size, 0);
  put32(b, 0x00 + 4 * slot, offset);
  put32(b, 0x48 + 4 * slot, address);
  put32(b, 0x90 + 4 * slot, size);
  return b;
}

// A header needs all 0x100 bytes, so 255 bytes fail. In the second case text 0 ends at 0x100 +
// 0x11 = 0x111, one past a 0x110-byte file. In the last case 0xFFFFFFFF + 2 wraps to 1 in 32 bits,
// yet parse still refuses the slot, so its end check does not use the wrapped sum.
TEST(Dol, ParseFailures) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", Bytes{}, "file too small for a DOL header"},
      {"255 bytes", Bytes(255, 0), "file too small for a DOL header"},
      {"text slot one byte past the end", with_slot(0x110, 0, 0x100, 0x80003100, 0x11),
       "section extends past end of file"},
      {"last data slot past the end", with_slot(0x100, 17, 0x100, 0x80400000, 4), "section extends past end of file"},
      {"offset + size wraps in 32 bits", with_slot(0x100, 3, 0xFFFFFFFF, 0x80003100, 2),
       "section extends past end of file"},
  };
  for (const Case& c : cases) {
    recomp::Dol dol;
    std::string error;
    EXPECT_FALSE(dol.parse(c.bytes, &error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    // A null error pointer is accepted, and the result is the same.
    EXPECT_FALSE(dol.parse(c.bytes, nullptr)) << c.what;
  }
}

TEST(Dol, HeaderOnlyFileHasNoSectionsButKeepsEntryAndBss) {
  Bytes b(0x100, 0);
  // Slot 0 has size 0, so its offset and address are not checked or used. The same holds for data
  // slot 0, whose offset at 0x1C lies far past the file.
  put32(b, 0x00, 0x12345678);  // offset and address of an empty slot mean nothing
  put32(b, 0x48, 0x80003100);
  put32(b, 0x1C, 0xFFFFFF00);
  put32(b, 0xD8, 0x80500000);
  put32(b, 0xDC, 0x1234);
  put32(b, 0xE0, 0x80003154);
  // Header bytes from 0xE4 up to 0x100 are not read.
  b[0xE4] = 0xAA;  // unused tail is ignored
  recomp::Dol dol;
  ASSERT_TRUE(dol.parse(b, nullptr));
  EXPECT_TRUE(dol.sections.empty());
  EXPECT_EQ(dol.bss_address, 0x80500000u);
  EXPECT_EQ(dol.bss_size, 0x1234u);
  EXPECT_EQ(dol.entry, 0x80003154u);
  EXPECT_EQ(dol.bytes.size(), 0x100u);
  uint32_t word = 7;
  // A failed read_u32 leaves the output word untouched.
  EXPECT_FALSE(dol.read_u32(0x80003100, &word));
  EXPECT_EQ(word, 7u);
}

// Sections come out in slot order, not file or address order, and index counts within their kind:
// slot 7 is data 0 and slot 17 is data 10. A section covering the header bytes is accepted.
TEST(Dol, SectionsInSlotOrderWithKindAndIndex) {
  Bytes b(0x140, 0);
  auto slot = [&](int i, uint32_t offset, uint32_t address, uint32_t size) {
    put32(b, 4 * i, offset);
    put32(b, 0x48 + 4 * i, address);
    put32(b, 0x90 + 4 * i, size);
  };
  slot(17, 0x100, 0x80400000, 0x10);  // data 10
  slot(2, 0x120, 0x80003100, 0x20);   // text 2, ending exactly at the end of the file
  slot(7, 0x110, 0x80300000, 0x8);    // data 0
  slot(4, 0x0, 0x0, 0x100);           // text 4: the header itself, allowed
  recomp::Dol dol;
  ASSERT_TRUE(dol.parse(b, nullptr));
  ASSERT_EQ(dol.sections.size(), 4u);
  struct Want {
    uint32_t offset, address, size;
    bool text;
    uint32_t index;
  };
  const Want want[] = {{0x120, 0x80003100, 0x20, true, 2},
                       {0x0, 0x0, 0x100, true, 4},
                       {0x110, 0x80300000, 0x8, false, 0},
                       {0x100, 0x80400000, 0x10, false, 10}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dol.sections[i].file_offset, want[i].offset) << i;
    EXPECT_EQ(dol.sections[i].address, want[i].address) << i;
    EXPECT_EQ(dol.sections[i].size, want[i].size) << i;
    EXPECT_EQ(dol.sections[i].text, want[i].text) << i;
    EXPECT_EQ(dol.sections[i].index, want[i].index) << i;
  }
}

// parse stores the bytes and appends sections slot by slot. Text 0 is kept when text 1 (0x100 +
// 0x21 = 0x121 > 0x120) fails. The entry is read only after every slot passes, so the earlier
// value 0xDEAD stays.
TEST(Dol, FailedParseKeepsEarlierSectionsAndOldHeaderValues) {
  Bytes b = with_slot(0x120, 0, 0x100, 0x80003100, 0x20);
  put32(b, 0x04, 0x100);  // text 1 runs past the end
  put32(b, 0x4C, 0x80004000);
  put32(b, 0x94, 0x21);
  put32(b, 0xE0, 0x80003100);
  recomp::Dol dol;
  dol.entry = 0xDEAD;
  EXPECT_FALSE(dol.parse(b, nullptr));
  ASSERT_EQ(dol.sections.size(), 1u);
  EXPECT_EQ(dol.sections[0].address, 0x80003100u);
  EXPECT_EQ(dol.entry, 0xDEADu);
  EXPECT_EQ(dol.bytes.size(), 0x120u);
}

// A slot of size 0 is skipped before its range is checked, so its huge offset does no harm.
TEST(Dol, EmptySlotFarPastTheEndIsIgnored) {
  Bytes b = with_slot(0x100, 5, 0xFFFFFF00, 0x80003100, 0);
  recomp::Dol dol;
  EXPECT_TRUE(dol.parse(b, nullptr));
  EXPECT_TRUE(dol.sections.empty());
}

class DolLookup : public ::testing::Test {
 protected:
  // text 0: 0x80003100..0x80003110 at 0x100; data 0: 0x80003110..0x80003120 at 0x120
  // (right after it in memory); data 1 overlaps text 0 at 0x80003100..0x80003108.
  void SetUp() override {
    // The builder places text 0 at file offset 0x100, data 0 at 0x120 and data 1 at 0x140.
    recomp::DolBuilder builder;
    Bytes text(16), data(16), overlap(8);
    for (int i = 0; i < 16; ++i) {
      text[i] = uint8_t(0x10 + i);
      data[i] = uint8_t(0xA0 + i);
    }
    for (uint8_t& b : overlap) b = 0xEE;
    builder.add_text(0x80003100, text);
    builder.add_data(0x80003110, data);
    builder.add_data(0x80003100, overlap);
    ASSERT_TRUE(dol.parse(builder.build(), nullptr));
  }
  recomp::Dol dol;
};

TEST_F(DolLookup, ReadsBigEndianWordsInsideOneSection) {
  uint32_t word = 0;
  ASSERT_TRUE(dol.read_u32(0x80003100, &word));
  EXPECT_EQ(word, 0x10111213u);
  // 0x8000310C + 4 is exactly the end of text 0, so the read fits.
  ASSERT_TRUE(dol.read_u32(0x8000310C, &word));  // last four bytes of text 0
  EXPECT_EQ(word, 0x1C1D1E1Fu);
  ASSERT_TRUE(dol.read_u32(0x80003111, &word));  // unaligned is fine
  EXPECT_EQ(word, 0xA1A2A3A4u);
}

// The bytes at 0x8000310D..0x80003111 lie partly in each section, and no lookup joins two
// sections. The whole 0x20-byte span fails for the same reason.
TEST_F(DolLookup, RangeAcrossTwoSectionsIsNotFound) {
  uint32_t word = 0x5555;
  EXPECT_FALSE(dol.read_u32(0x8000310D, &word));  // 3 bytes of text 0, 1 of data 0
  EXPECT_EQ(word, 0x5555u);
  EXPECT_EQ(dol.section_at(0x8000310D, 4), nullptr);
  EXPECT_EQ(dol.data_at(0x8000310D, 4), nullptr);
  EXPECT_EQ(dol.section_at(0x80003100, 0x20), nullptr);
}

// Text 0 comes before data 1 in slot order and is the first section that holds the range. Reads
// therefore see the text bytes, never the 0xEE fill.
TEST_F(DolLookup, OverlapAnswersWithTheTextSection) {
  const recomp::DolSection* s = dol.section_at(0x80003104, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->text);
  uint32_t word = 0;
  ASSERT_TRUE(dol.read_u32(0x80003104, &word));
  EXPECT_EQ(word, 0x14151617u);
  s = dol.section_at(0x80003114, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->text);
  EXPECT_EQ(s->index, 0u);
}

// A zero-length range at a section's end address counts as inside, and text 0 matches first.
// 0xFFFFFFFF + 2 would wrap to 1, and lookups refuse it rather than match low memory. data_at
// returns a pointer into dol.bytes: data 0's file offset 0x120 plus the 2 bytes into the section.
TEST_F(DolLookup, EdgesAndWrapAround) {
  EXPECT_EQ(dol.section_at(0x800030FF, 1), nullptr);
  ASSERT_NE(dol.section_at(0x80003110, 0), nullptr);  // size 0 at a section's end
  EXPECT_TRUE(dol.section_at(0x80003110, 0)->text);
  EXPECT_EQ(dol.section_at(0xFFFFFFFF, 2), nullptr);   // no wrap to 1
  EXPECT_EQ(dol.section_at(0x80003100, 0xFFFFFFFF), nullptr);
  const uint8_t* p = dol.data_at(0x80003112, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, dol.bytes.data() + 0x120 + 2);
}

// With no sections the output is the bare 0x100-byte header, holding only the bss and entry words.
// A fresh builder writes all zeros.
TEST(DolBuilder, EmptyBuilderIsJustTheHeader) {
  recomp::DolBuilder builder;
  builder.bss_address = 0x80500000;
  builder.bss_size = 0x2000;
  builder.entry = 0x80003100;
  Bytes out = builder.build();
  ASSERT_EQ(out.size(), 0x100u);
  for (std::size_t i = 0; i < 0x100; i += 4) {
    uint32_t want = i == 0xD8 ? 0x80500000 : i == 0xDC ? 0x2000 : i == 0xE0 ? 0x80003100 : 0;
    EXPECT_EQ(get32(out, i), want) << std::hex << i;
  }
  recomp::DolBuilder fresh;
  EXPECT_EQ(fresh.build(), Bytes(0x100, 0));
}

// Text sections are laid out first in the order added, then data. Text 0 takes 0x100..0x105, and
// the next start is rounded up to 0x120. Text 1 takes 0x120..0x140, and data 0 starts at 0x140.
// The file ends right after data 0's three bytes, with no padding at the end.
TEST(DolBuilder, SectionsStartOn32ByteBoundariesWithZeroPadding) {
  recomp::DolBuilder builder;
  builder.add_text(0x80003100, Bytes(5, 0xFF));
  builder.add_data(0x80400000, Bytes{1, 2, 3});
  builder.add_text(0x80004000, Bytes(0x20, 0x77));
  Bytes out = builder.build();
  // Text 0 at 0x100, text 1 at 0x120, data 0 at 0x140; the file ends after data 0.
  EXPECT_EQ(get32(out, 0x00), 0x100u);
  EXPECT_EQ(get32(out, 0x90), 5u);
  EXPECT_EQ(get32(out, 0x04), 0x120u);
  EXPECT_EQ(get32(out, 0x4C), 0x80004000u);
  EXPECT_EQ(get32(out, 0x1C), 0x140u);
  EXPECT_EQ(get32(out, 0x64), 0x80400000u);
  EXPECT_EQ(get32(out, 0xAC), 3u);
  ASSERT_EQ(out.size(), 0x143u);
  for (std::size_t i = 0x105; i < 0x120; ++i) EXPECT_EQ(out[i], 0) << std::hex << i;
  EXPECT_EQ(out[0x140], 1);
}

// An empty section still records the current aligned offset, but with size 0, so parse does not
// list it.
TEST(DolBuilder, EmptySectionReadsBackAsEmptySlot) {
  recomp::DolBuilder builder;
  builder.add_text(0x80003100, Bytes(3, 1));
  builder.add_text(0x80009000, Bytes{});
  Bytes out = builder.build();
  EXPECT_EQ(get32(out, 0x04), 0x120u);  // the current (aligned) offset
  EXPECT_EQ(get32(out, 0x94), 0u);
  recomp::Dol dol;
  ASSERT_TRUE(dol.parse(out, nullptr));
  EXPECT_EQ(dol.sections.size(), 1u);
}

// add_text allows 7 sections and add_data 11. One more throws std::runtime_error and is not added.
TEST(DolBuilder, RefusesAnEighthTextAndATwelfthDataSection) {
  recomp::DolBuilder builder;
  for (int i = 0; i < 7; ++i) builder.add_text(0x80003100 + 0x100 * i, Bytes(4, uint8_t(i)));
  for (int i = 0; i < 11; ++i) builder.add_data(0x80400000 + 0x100 * i, Bytes(4, uint8_t(i)));
  try {
    builder.add_text(0x80010000, Bytes(4));
    ADD_FAILURE() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "too many text sections");
  }
  try {
    builder.add_data(0x80410000, Bytes(4));
    ADD_FAILURE() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "too many data sections");
  }
  EXPECT_EQ(builder.text_sections.size(), 7u);
  EXPECT_EQ(builder.data_sections.size(), 11u);

  // All 18 slots are filled and read back in slot order.
  recomp::Dol dol;
  ASSERT_TRUE(dol.parse(builder.build(), nullptr));
  ASSERT_EQ(dol.sections.size(), 18u);
  // Text 6 is at 0x80003100 + 6 * 0x100, and data 10 is slot 17.
  EXPECT_EQ(dol.sections[6].address, 0x80003700u);
  EXPECT_EQ(dol.sections[17].index, 10u);
  EXPECT_EQ(dol.sections[17].address, 0x80400A00u);

  // Entries pushed past the builder's checks never write outside the header.
  builder.text_sections.push_back({0x80020000, Bytes(4)});
  EXPECT_THROW(builder.build(), std::runtime_error);
}

// 301 bytes give text 0 an odd length, so text 1 needs padding. The empty data section tests a
// skipped slot between two real ones.
TEST(DolBuilder, RoundTripThroughFileAndLoad) {
  recomp::DolBuilder builder;
  Bytes code;
  for (int i = 0; i < 301; ++i) code.push_back(uint8_t(i * 13));
  builder.add_text(0x80003100, code);
  builder.add_text(0x80005000, Bytes(64, 0x60));
  builder.add_data(0x80300000, Bytes(33, 0x42));
  builder.add_data(0x80310000, Bytes{});
  builder.add_data(0x80320000, Bytes{0xDE, 0xAD, 0xBE, 0xEF});
  builder.bss_address = 0x80400000;
  builder.bss_size = 0x1800;
  builder.entry = 0x80003104;
  Bytes out = builder.build();

  testing_support::TempDir dir;
  std::string path = (dir / "main.dol").string();
  ASSERT_TRUE(recomp::write_file(path, out.data(), out.size(), nullptr));
  recomp::Dol dol;
  std::string error;
  ASSERT_TRUE(dol.load(path, &error)) << error;
  EXPECT_EQ(dol.bytes, out);
  EXPECT_EQ(dol.entry, 0x80003104u);
  EXPECT_EQ(dol.bss_address, 0x80400000u);
  EXPECT_EQ(dol.bss_size, 0x1800u);
  // The empty data section still takes data slot 1, so the next one has index 2.
  ASSERT_EQ(dol.sections.size(), 4u);  // the empty data section is not a section
  struct Want {
    uint32_t address;
    const Bytes* bytes;
    bool text;
    uint32_t index;
  };
  Bytes nops(64, 0x60), fill(33, 0x42), beef{0xDE, 0xAD, 0xBE, 0xEF};
  const Want want[] = {{0x80003100, &code, true, 0},
                       {0x80005000, &nops, true, 1},
                       {0x80300000, &fill, false, 0},
                       {0x80320000, &beef, false, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    const recomp::DolSection& s = dol.sections[i];
    EXPECT_EQ(s.address, want[i].address) << i;
    EXPECT_EQ(s.size, want[i].bytes->size()) << i;
    EXPECT_EQ(s.text, want[i].text) << i;
    EXPECT_EQ(s.index, want[i].index) << i;
    EXPECT_EQ(s.file_offset % 32, 0u) << i;
    const uint8_t* p = dol.data_at(s.address, s.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + s.size), *want[i].bytes) << i;
  }
}

// A file that cannot be opened gives "cannot open <path>", while a parse failure gets the "<path>:
// " prefix before parse's own message.
TEST(Dol, LoadMessagesNameThePath) {
  testing_support::TempDir dir;
  struct Case {
    const char* file;
    Bytes bytes;  // written unless the file is "missing.dol"
    std::string message;
  };
  std::string base = dir.path().string() + "/";
  const Case cases[] = {
      {"missing.dol", {}, "cannot open " + base + "missing.dol"},
      {"empty.dol", {}, base + "empty.dol: file too small for a DOL header"},
      {"short.dol", with_slot(0x100, 0, 0x100, 0x80003100, 4), base + "short.dol: section extends past end of file"},
  };
  for (const Case& c : cases) {
    std::string path = base + c.file;
    if (std::string(c.file) != "missing.dol") {
      ASSERT_TRUE(recomp::write_file(path, c.bytes.data(), c.bytes.size(), nullptr));
    }
    recomp::Dol dol;
    std::string error;
    EXPECT_FALSE(dol.load(path, &error)) << c.file;
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
