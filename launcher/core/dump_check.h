// Checking a disc image against known good dumps: the table of dumps, the check itself,
// and the words a verdict is stored with in launcher.toml.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// Verdicts, with the values of Launcher::DumpState.
enum DumpVerdict : int { kNotChecked = -1, kDumpGood = 0, kDumpKnownBad = 1, kDumpUnknown = 2 };

// An area that some dumps are known to have damaged, and what it then reads as.
struct DamagedRegion {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string sha1;  // of the area as the damaged dumps have it, 40 lower-case hex digits
  std::string note;  // shown to the user
};

// One good dump of a game.
struct KnownDump {
  std::string id;          // the disc's 6-character game id
  std::string title;       // the dump's name
  std::uint64_t size = 0;  // bytes
  std::string sha1;        // of the bytes from offset 64 up to `size`
  std::optional<std::array<std::uint8_t, 8>> padding;  // what may repeat past `size`
  std::optional<DamagedRegion> damaged;
};

using KnownDumps = std::vector<KnownDump>;

// The table built into the program. It holds no dump: the sizes and digests of the
// games' good dumps are not known here, and a guessed digest would call good images bad.
const KnownDumps& known_dumps();

struct DumpReport {
  int state = kDumpUnknown;
  std::string dump;  // title of the matching table row
  std::string note;  // the finding in words; "" when there is nothing to say
};

// How a verdict is stored: "good", "bad" or "unknown", and back.
std::string verdict_word(int state);
int verdict_state(const std::string& word);

// The size rounded to whole mebibytes, halves upward: "2 MB".
std::string megabytes(std::uint64_t bytes);

// The size and last-write time (the file system's clock, in nanoseconds) of a file,
// following links. Both outputs are written only when both could be read.
bool file_stamp(const std::string& path, std::uint64_t* size, std::uint64_t* modified);

// Compares the image with the row of `dumps` for its game id. True when a verdict was
// reached (in *out); false with *error when the image could not be checked or `cancel`
// was set before one of its reads. `progress` (may be empty) gets the fraction of the
// digest done after each piece; `cancel` may be null.
bool verify_image(const std::string& path, const std::string& id, const std::function<void(double)>& progress,
                  const std::atomic<bool>* cancel, DumpReport* out, std::string* error,
                  const KnownDumps& dumps = known_dumps());

// Passes on a progress fraction only when its whole percent differs from the last one
// passed on (starting at 0).
class WholePercent {
 public:
  bool changed(double fraction);

 private:
  int last_ = 0;
};

}  // namespace launcher
