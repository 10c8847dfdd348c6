/*
 * Tests disc::Image on images the disc writer builds in memory: opening and its error texts,
 * bounded reads, executable extraction, file lookup in the file-system table, the game ID
 * override, and concurrent reads with preload, close and reopen. The fixture builds one disc with
 * a two-section executable and five files, and writes byte vectors into a temporary folder before
 * opening them. It also finds the table entries, so that a test can overwrite one big-endian field
 * with put_be32. The test then checks that lookups and reads refuse anything lying outside the
 * table or the image.
 */
#include "disc/image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "support/disc_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;

class DiscImageTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, and dol_ and files_ come before disc_, so both
  // are ready when make_disc runs. data/empty.bin has no bytes and serves the empty-file cases.
  DiscImageTest()
      : dol_(make_dol({pattern(0x300, 1), pattern(0x44, 2)})),
        files_({{"opening.bnr", pattern(0x60, 3)},
                {"data/logo.bin", pattern(0x123, 4)},
                {"data/sub/deep.bin", pattern(9, 5)},
                {"data/empty.bin", {}},
                {"zz_last.bin", pattern(17, 6)}}),
        disc_(make_disc("GZXE01", dol_, files_)) {}

  // Writes the bytes to a file of the test's folder and opens it.
  std::string write(const Bytes& bytes, const std::string& name = "disc.iso") {
    const std::filesystem::path path = dir_ / name;
    // Writing again under the same name replaces the earlier file at that path.
    write_bytes(path, bytes);
    return path.string();
  }
  void open(disc::Image& image, const Bytes& bytes) {
    std::string error;
    // ASSERT here returns only from this helper. The calling test then goes on with an image that
    // is not open.
    ASSERT_TRUE(image.open(write(bytes), &error)) << error;
  }
  std::string open_error(const std::string& path) {
    disc::Image image;
    std::string error;
    EXPECT_FALSE(image.open(path, &error)) << path;
    EXPECT_FALSE(image.is_open());
    return error;
  }
  // The offset of entry `index` of the file-system table in the image.
  std::size_t entry(std::size_t index) const { return disc_.table_offset + 12 * index; }
  // Index of the table entry whose data is the given file's.
  std::size_t file_entry(const std::string& path) {
    disc::Image image;
    open(image, disc_.bytes);
    std::uint64_t offset = 0, size = 0;
    EXPECT_TRUE(image.find_file(path, &offset, &size));
    // Starting at 1 skips the root. Entries whose type byte is 1 are folders and are skipped. A
    // file matches when its big-endian offset and size words at +4 and +8 equal what find_file
    // reported.
    for (std::size_t i = 1; i < disc_.table_entries; ++i) {
      if (disc_.bytes[entry(i)] != 1 && get_be32(disc_.bytes, entry(i) + 4) == offset &&
          get_be32(disc_.bytes, entry(i) + 8) == size) {
        return i;
      }
    }
    ADD_FAILURE() << path;
    return 0;
  }

  TempDir dir_;
  Bytes dol_;
  std::vector<DiscFile> files_;
  DiscImage disc_;
};

TEST_F(DiscImageTest, ReadsTheWrittenDisc) {
  disc::Image image;
  open(image, disc_.bytes);
  EXPECT_EQ(image.game_id(), "GZXE01");
  EXPECT_EQ(image.size(), disc_.bytes.size());
  Bytes bytes;
  ASSERT_TRUE(image.read_dol(&bytes));
  EXPECT_EQ(bytes, dol_);
  for (const DiscFile& file : files_) {
    // The prefill shows that read_file replaces the vector's contents instead of appending to
    // them.
    bytes.assign(3, 0xEE);
    EXPECT_TRUE(image.read_file(file.path, &bytes)) << file.path;
    EXPECT_EQ(bytes, file.bytes) << file.path;
  }
  std::uint64_t offset = 0, size = 0;
  ASSERT_TRUE(image.find_file("data/logo.bin", &offset, &size));
  EXPECT_EQ(size, 0x123u);
  // The reported offset is absolute in the image, so the file's bytes can be sliced straight from
  // the image buffer.
  EXPECT_EQ(Bytes(disc_.bytes.begin() + offset, disc_.bytes.begin() + offset + size), files_[1].bytes);
}

TEST_F(DiscImageTest, OpenFailures) {
  EXPECT_EQ(open_error((dir_ / "missing.iso").string()), (dir_ / "missing.iso").string() + ": cannot open");

  // 31 bytes is one short of the 32 that SmallestImageOpensButHasNoExecutable shows are enough to
  // open.
  Bytes small(disc_.bytes.begin(), disc_.bytes.begin() + 31);
  // The second write only yields the same path for the expected text; it rewrites identical bytes.
  EXPECT_EQ(open_error(write(small)), write(small) + ": too small for a disc header");

  Bytes wrong_magic = disc_.bytes;
  // Flipping one bit of byte 0x1F is enough for the header check to reject the image.
  wrong_magic[0x1F] ^= 1;
  EXPECT_EQ(open_error(write(wrong_magic)), write(wrong_magic) + ": not a GameCube/Triforce disc image");

  std::filesystem::create_directories(dir_ / "folder.iso");
  EXPECT_EQ(open_error((dir_ / "folder.iso").string()), (dir_ / "folder.iso").string() + ": not a regular file");
  // A character device is refused by its type, like the folder above.
  EXPECT_EQ(open_error("/dev/zero"), "/dev/zero: not a regular file");

  disc::Image image;
  // A null error pointer is allowed; open then only returns false.
  EXPECT_FALSE(image.open((dir_ / "missing.iso").string(), nullptr));  // no error text wanted
}

// Opening a FIFO for reading waits for a writer; the reader must refuse it instead.
TEST_F(DiscImageTest, FifoIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_ / "pipe.iso").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto opened = std::async(std::launch::async, [&] {
    disc::Image image;
    std::string error;
    const bool ok = image.open(fifo, &error);
    return ok ? std::string("opened") : error;
  });
  // Without this timeout, a blocking open would hang the test, because get() waits for the task to
  // finish.
  if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));  // lets the stuck open go on
    ADD_FAILURE() << "open blocked on a FIFO";
  }
  EXPECT_EQ(opened.get(), fifo + ": not a regular file");
}

TEST_F(DiscImageTest, SmallestImageOpensButHasNoExecutable) {
  // Exactly the 32-byte header: the game ID can be read, but there is nothing past it.
  Bytes header(disc_.bytes.begin(), disc_.bytes.begin() + 32);
  disc::Image image;
  open(image, header);
  EXPECT_EQ(image.game_id(), "GZXE01");
  Bytes bytes{1, 2};
  EXPECT_FALSE(image.read_dol(&bytes));
  // A failed read_dol leaves its output untouched.
  EXPECT_EQ(bytes, (Bytes{1, 2}));
  std::uint64_t offset = 0, size = 0;
  EXPECT_FALSE(image.find_file("opening.bnr", &offset, &size));
}

TEST_F(DiscImageTest, ReadsOutsideTheImage) {
  // Eight known bytes at the end make both halves of a partial read checkable.
  disc_.bytes.insert(disc_.bytes.end(), {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8});
  disc::Image image;
  open(image, disc_.bytes);
  const std::uint64_t end = disc_.bytes.size();
  std::uint8_t buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  // Example: reading 8 bytes at end - 4 returns false. Even so, the 4 bytes inside the image are
  // copied and the 4 past its end are zeroed.
  EXPECT_FALSE(image.read(end - 4, buffer, 8));
  EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{disc_.bytes[end - 4], disc_.bytes[end - 3], disc_.bytes[end - 2],
                                             disc_.bytes[end - 1], 0, 0, 0, 0}));
  // The last offset makes offset + 8 wrap past 64 bits. It must be refused like any other offset
  // past the end, with the whole buffer zeroed.
  for (const std::uint64_t offset : {end, end + 1, std::uint64_t{0xFFFFFFFFFFFFFFF0u}}) {
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_FALSE(image.read(offset, buffer, 8)) << offset;
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(8, 0)) << offset;
  }
  EXPECT_TRUE(image.read(end - 8, buffer, 8));
  // Reading at end - 2 puts the last two bytes in the high half and zeros in the low half.
  EXPECT_EQ(image.read_u32(end - 2), (std::uint32_t{disc_.bytes[end - 2]} << 24) | (disc_.bytes[end - 1] << 16));
  // Bytes 0x1C to 0x1F hold a fixed word, and byte 0x1F is the one that OpenFailures flips.
  EXPECT_EQ(image.read_u32(0x1C), 0xC2339F3Du);

  disc::Image closed;
  std::memset(buffer, 0xEE, sizeof buffer);
  // A closed image fails every read and still zeroes the buffer.
  EXPECT_FALSE(closed.read(0, buffer, 8));
  EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(8, 0));
  Bytes bytes;
  EXPECT_FALSE(closed.read_dol(&bytes));
  EXPECT_FALSE(closed.read_file("opening.bnr", &bytes));
}

TEST_F(DiscImageTest, ExecutableLimits) {
  const std::size_t dol = disc_.dol_offset;
  struct Case {
    const char* name;
    // The field is where put_be32 writes value, and ok is the result expected from read_dol.
    std::size_t field;  // offset in the image
    std::uint32_t value;
    bool ok;
  } const kCases[] = {
      {"no executable offset", 0x420, 0, false},
      {"executable offset at the image end", 0x420, static_cast<std::uint32_t>(disc_.bytes.size()), false},
      {"section inside the DOL header", dol + 0x04, 0x80, false},
      {"section past the image end", dol + 0x94, static_cast<std::uint32_t>(disc_.bytes.size()), false},
      // 0xFFFFFF00 + 0x300 wraps to 0x200 in 32 bits
      {"section end beyond 32 bits", dol + 0x00, 0xFFFFFF00u, false},
      {"empty slot with a wild offset", dol + 0x08, 0xFFFFFFF0u, true},
  };
  // Each case patches a fresh copy of the good image, so one case's damage never carries into the
  // next.
  for (const Case& c : kCases) {
    Bytes bytes = disc_.bytes;
    put_be32(bytes, c.field, c.value);
    disc::Image image;
    open(image, bytes);
    Bytes out;
    EXPECT_EQ(image.read_dol(&out), c.ok) << c.name;
  }

  // Every section empty: only the header remains.
  Bytes empty = make_disc("GZXE01", make_dol({}), {}).bytes;
  disc::Image image;
  open(image, empty);
  Bytes out;
  ASSERT_TRUE(image.read_dol(&out));
  // 0x2440 is where the writer puts the executable (ExecutableSizeLimit uses the same offset).
  // With every section empty, read_dol returns only the 0x2540 - 0x2440 = 0x100 header bytes.
  EXPECT_EQ(out, Bytes(empty.begin() + 0x2440, empty.begin() + 0x2540));
}

// The furthest a section may end is 32 MiB from the start of the DOL; the images
// are sparse files.
TEST_F(DiscImageTest, ExecutableSizeLimit) {
  for (const std::uint32_t extra : {0u, 1u}) {
    Bytes bytes = make_disc("GZXE01", make_dol({}), {}).bytes;
    const std::size_t dol = 0x2440;
    put_be32(bytes, dol + 0x00, 0x1000);
    // Section 0 starts 0x1000 into the DOL with size 0x2000000 - 0x1000 + extra. It therefore ends
    // exactly at 32 MiB when extra is 0 and one byte past it when extra is 1.
    put_be32(bytes, dol + 0x90, 0x2000000 - 0x1000 + extra);
    const std::string path = write(bytes);
    // Growing the file past the section's end keeps the image-end check from failing first, so
    // only the size limit decides.
    std::filesystem::resize_file(path, dol + 0x2000000 + 16);
    disc::Image image;
    ASSERT_TRUE(image.open(path, nullptr));
    Bytes out;
    EXPECT_EQ(image.read_dol(&out), extra == 0);
    if (extra == 0) {
      // The output runs from the DOL's start to its furthest section end.
      EXPECT_EQ(out.size(), 0x2000000u);
    }
  }
}

TEST_F(DiscImageTest, FindFileWalk) {
  disc::Image image;
  open(image, disc_.bytes);
  struct Case {
    const char* path;
    bool found;
  } const kCases[] = {
      {"opening.bnr", true},
      {"data/sub/deep.bin", true},
      {"zz_last.bin", true},        // after a folder whose contents are skipped
      {"data", false},              // a folder's name
      {"data/sub", false},
      {"opening.bnr/x", false},     // a path that goes on after a file
      {"DATA/LOGO.BIN", false},     // other case
      {"Opening.bnr", false},
      {"logo.bin", false},          // inside a folder, not at the top
      {"deep.bin", false},
      {"sub/deep.bin", false},
      {"data/deep.bin", false},     // inside data/sub, not data
      {"data/missing.bin", false},
      {"opening", false},           // a prefix of a name
      {"opening.bnr2", false},
      {"", false},
      {"/opening.bnr", false},
  };
  for (const Case& c : kCases) {
    std::uint64_t offset = 0, size = 0;
    // The cases show that lookup starts at the root, matches each path component exactly and
    // case-sensitively, and succeeds only when the last component names a file.
    EXPECT_EQ(image.find_file(c.path, &offset, &size), c.found) << c.path;
  }
}

// Crafted tables: each variant damages one field of a good image. None may read
// outside the table or the image, nor report a file that is not wholly inside it.
TEST_F(DiscImageTest, CraftedFileSystemTables) {
  const std::size_t logo = file_entry("data/logo.bin");
  const std::size_t data_folder = logo - 2;  // data, then data/empty.bin, then data/logo.bin
  // Type byte 1 marks a folder. The assert confirms the entry order assumed above.
  ASSERT_EQ(disc_.bytes[entry(data_folder)], 1);
  struct Case {
    const char* name;
    std::size_t field;
    std::uint32_t value;
    const char* path;
    bool found;
  } const kCases[] = {
      {"no table", 0x424, 0, "opening.bnr", false},
      {"table smaller than an entry", 0x428, 11, "opening.bnr", false},
      {"table past the image end", 0x428, static_cast<std::uint32_t>(disc_.bytes.size()), "opening.bnr", false},
      {"table end beyond 32 bits", 0x428, 0xFFFFFFFFu, "opening.bnr", false},
      {"no entries", entry(0) + 8, 0, "opening.bnr", false},
      {"more entries than the table holds", entry(0) + 8, disc_.table_entries + 100, "opening.bnr", false},
      // 12 x 0x15555556 wraps to 8 in 32 bits
      {"entry count whose size wraps", entry(0) + 8, 0x15555556u, "opening.bnr", false},
      {"file end beyond 32 bits", entry(logo) + 4, 0xFFFFFF00u, "data/logo.bin", false},
      {"file past the image end", entry(logo) + 8, static_cast<std::uint32_t>(disc_.bytes.size()), "data/logo.bin",
       false},
      {"name outside the table", entry(logo), 0x00FFFFFFu, "data/logo.bin", false},
      {"folder that claims every later entry", entry(data_folder) + 8, 0xFFFFFFFFu, "zz_last.bin", false},
      {"folder reaching into itself still holds its files", entry(data_folder) + 8, 0xFFFFFFFFu, "data/logo.bin",
       true},
      {"folder whose end lies before it", entry(data_folder) + 8, 0, "zz_last.bin", true},
      {"last name cut at the table end", 0x428, disc_.table_size - 1, "zz_last.bin", true},
  };
  for (const Case& c : kCases) {
    Bytes bytes = disc_.bytes;
    // 0x424 and 0x428 are the header words that the case names treat as the table's offset and
    // size.
    put_be32(bytes, c.field, c.value);
    disc::Image image;
    open(image, bytes);
    std::uint64_t offset = 0, size = 0;
    EXPECT_EQ(image.find_file(c.path, &offset, &size), c.found) << c.name;
    Bytes out{7};
    // read_file must agree with find_file, and when it fails it must leave out as it was.
    EXPECT_EQ(image.read_file(c.path, &out), c.found) << c.name;
    if (c.found) {
      EXPECT_LE(offset + size, image.size()) << c.name;
    } else {
      EXPECT_EQ(out, Bytes{7}) << c.name;
    }
  }
}

// A table beyond any real disc's is refused before it is allocated and read.
TEST_F(DiscImageTest, OversizedTableIsRefused) {
  // The first size, 16 MiB, is accepted and one byte more is refused. The sparse file reaches 32
  // MiB past the table offset, so both tables lie inside the image and only the size limit
  // differs.
  for (const std::uint32_t table_size : {16u << 20, (16u << 20) + 1}) {
    Bytes bytes = disc_.bytes;
    put_be32(bytes, 0x428, table_size);
    const std::string path = write(bytes);
    std::filesystem::resize_file(path, disc_.table_offset + (32u << 20));
    disc::Image image;
    ASSERT_TRUE(image.open(path, nullptr));
    std::uint64_t offset = 0, size = 0;
    EXPECT_EQ(image.find_file("zz_last.bin", &offset, &size), table_size == 16u << 20) << table_size;
  }
}

// Found by fuzzing: an empty file whose data offset is 0.
TEST_F(DiscImageTest, EmptyFileAtOffsetZero) {
  Bytes bytes = disc_.bytes;
  const std::size_t empty = file_entry("data/empty.bin");
  // Only the offset word of the zero-size file changes, to 0.
  put_be32(bytes, entry(empty) + 4, 0);
  disc::Image image;
  open(image, bytes);
  // The prefill shows that read_file empties the vector for a zero-size file.
  Bytes out{1, 2, 3};
  EXPECT_TRUE(image.read_file("data/empty.bin", &out));
  EXPECT_TRUE(out.empty());
}

TEST_F(DiscImageTest, GameIdOverrideShowsInReads) {
  // Bytes 6 to 9, right after the six-byte ID, get distinct values so that a read shows where the
  // override ends.
  for (std::size_t i = 6; i < 10; ++i) disc_.bytes[i] = static_cast<std::uint8_t>(0xB0 + i);
  disc::Image image;
  open(image, disc_.bytes);
  image.set_game_id("ABCDEF");
  EXPECT_EQ(image.game_id(), "ABCDEF");
  std::uint8_t buffer[8];
  // A read starting inside the ID sees the last four overridden letters, then the image's own
  // bytes.
  ASSERT_TRUE(image.read(2, buffer, 8));
  EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{'C', 'D', 'E', 'F', disc_.bytes[6], disc_.bytes[7], disc_.bytes[8],
                                             disc_.bytes[9]}));
  // 0x41424344 is the ASCII of ABCD, the override's first four letters read big-endian.
  EXPECT_EQ(image.read_u32(0), 0x41424344u);
  Bytes dol;
  ASSERT_TRUE(image.read_dol(&dol));
  // The override changes what reads see of the header but not the executable.
  EXPECT_EQ(dol, dol_);
}

// Reads from several threads, before, during and after the preload, all see the
// image's bytes.
TEST_F(DiscImageTest, ConcurrentReadsAndPreload) {
  // A larger image so that the preload takes a few chunks.
  files_.push_back({"big/filler.bin", pattern(9 << 20, 7)});
  // The disc is rebuilt because the fixture built disc_ before the 9 MiB file was added.
  disc_ = make_disc("GZXE01", dol_, files_);
  disc::Image image;
  open(image, disc_.bytes);
  image.set_game_id("GZXE99");
  Bytes expected_start(disc_.bytes.begin(), disc_.bytes.begin() + 16);
  // Reads of the first 16 bytes must show the overridden ID in place of the one on disc.
  std::memcpy(expected_start.data(), "GZXE99", 6);

  std::atomic<int> wrong{0};
  auto reader = [&](int seed) {
    Bytes bytes;
    // Each reader first reads the big file. Taking the modulo by size() - 1 then keeps the big
    // file out of the rounds that cycle through the other files.
    if (!image.read_file(files_.back().path, &bytes) || bytes != files_.back().bytes) ++wrong;
    for (int round = 0; round < 30; ++round) {
      const DiscFile& file = files_[(round + seed) % (files_.size() - 1)];
      if (!image.read_file(file.path, &bytes) || bytes != file.bytes) ++wrong;
      if (!image.read_dol(&bytes) || bytes != dol_) ++wrong;
      std::uint8_t start[16];
      if (!image.read(0, start, 16) || Bytes(start, start + 16) != expected_start) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  // Two readers start before the preload, two after it, and a fifth runs on this thread once all
  // have joined. Together they cover reads before, during and after preloading.
  for (int t = 0; t < 2; ++t) threads.emplace_back(reader, t);
  image.preload();
  image.preload();  // a second call changes nothing
  for (int t = 2; t < 4; ++t) threads.emplace_back(reader, t);
  for (auto& thread : threads) thread.join();
  reader(5);
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DiscImageTest, ClosingDuringPreloadAndReopening) {
  const std::string path = write(disc_.bytes);
  // The sparse growth gives the preload far more to read than the disc's own bytes.
  std::filesystem::resize_file(path, 128u << 20);  // sparse
  {
    disc::Image image;
    ASSERT_TRUE(image.open(path, nullptr));
    image.preload();
  }  // must stop the preload, not wait for it to read everything

  disc::Image image;
  ASSERT_TRUE(image.open(path, nullptr));
  image.preload();
  // GZXJ01 differs from the first disc's ID, so game_id shows which image is open.
  Bytes other = make_disc("GZXJ01", dol_, {}).bytes;
  std::string error;
  // Opening another file while the first one's preload runs must replace the image. The ID, the
  // size and the executable all then come from the new file.
  ASSERT_TRUE(image.open(write(other, "other.iso"), &error)) << error;
  EXPECT_EQ(image.game_id(), "GZXJ01");
  EXPECT_EQ(image.size(), other.size());
  Bytes dol;
  ASSERT_TRUE(image.read_dol(&dol));
  EXPECT_EQ(dol, dol_);
}

}  // namespace
