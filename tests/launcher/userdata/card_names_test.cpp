/*
 * Checks valid_card_name and card_file_name_ok against one table. The first judges a name the user
 * types and the second a stem found on disk, and each row gives the answer expected from both. The
 * typed check is stricter: it caps a name at 64 bytes and refuses a leading blank or dot. The file
 * check allows up to 240 bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/userdata/card_names.h"

namespace {

struct NameCase {
  std::string name;
  bool valid;    // as a new name typed by the user
  bool file_ok;  // as a name found on disk
};

std::string repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(CardNames, BothChecks) {
  const std::string e_acute = "\xC3\xA9";  // two bytes in UTF-8
  // Lengths count bytes, not letters, so 32 two-byte letters make exactly 64 and pass. The
  // reserved names match in any case and with any extension, after blanks before the first dot are
  // dropped. So "lpt9 .txt" is refused, while "COM10", "CONSOLE" and "COMA" pass.
  const NameCase cases[] = {
      {"Card 1", true, true},
      {repeat("a", 64), true, true},
      {repeat("a", 65), false, true},
      {repeat(e_acute, 32), true, true},        // 32 letters, 64 bytes
      {repeat(e_acute, 32) + "a", false, true},  // 33 letters, 65 bytes
      {repeat("a", 240), false, true},
      {repeat("a", 241), false, false},
      {"", false, false},
      {" lead", false, true},
      {".hidden", false, true},
      {"trail ", false, false},
      {"trail.", false, false},
      {".", false, false},
      {"..", false, false},
      {"tab\there", false, false},
      {"a\x1F", false, false},
      {"del\x7F", true, true},
      {"\xFF\x80", true, true},
      {"con", false, false},
      {"Con.bin", false, false},
      {"COM1", false, false},
      {"com0", false, false},
      {"LPT0", false, false},
      {"lpt9 .txt", false, false},
      {"aux  ", false, false},
      {"nul.a.b", false, false},
      {"COM10", true, true},
      {"CONSOLE", true, true},
      {"NULL", true, true},
      {"COMA", true, true},
      {" .x", false, true},  // nothing before the dot once blanks go: not a device
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(launcher::valid_card_name(c.name), c.valid) << '"' << c.name << '"';
    EXPECT_EQ(launcher::card_file_name_ok(c.name), c.file_ok) << '"' << c.name << '"';
  }
  // Each forbidden character is tested between two letters, so only that character can cause the
  // refusal.
  for (char forbidden : std::string("\\/:*?<>|\"")) {
    const std::string name = std::string("a") + forbidden + "b";
    EXPECT_FALSE(launcher::valid_card_name(name)) << name;
    EXPECT_FALSE(launcher::card_file_name_ok(name)) << name;
  }
}

}  // namespace
