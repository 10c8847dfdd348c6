/*
 * Runs the powerpc-linux-gnu cross tools as child processes inside a temporary directory. assemble
 * and compile_program produce an object or ELF, then objcopy copies its .text section into a raw
 * file that read_words turns back into big-endian words. objdump_words goes the other way: it
 * writes the words as big-endian bytes and parses objdump's listing into one text per word.
 * normalise rewrites text from either side so that only content is compared. Every public function
 * returns false with a message in error on failure.
 */
#include "ppc_tools.h"

#include <fstream>
#include <sstream>

#include "support/spawn.h"
#include "support/temp_dir.h"

namespace gekko_test {
namespace {

using testing_support::Run;
using testing_support::spawn;

// Every tool gets the cross prefix, so "as" runs powerpc-linux-gnu-as.
std::string tool(const char* name) { return std::string("powerpc-linux-gnu-") + name; }

// Succeeds only on exit code 0. Otherwise error holds argv[0], the code, then stderr followed by
// stdout.
bool run_tool(const std::vector<std::string>& argv, std::string* error) {
  const Run run = spawn(argv);
  if (run.exit_code == 0) return true;
  *error = argv[0] + " failed with exit code " + std::to_string(run.exit_code) + ": " + run.err +
           run.out;
  return false;
}

bool read_words(const std::filesystem::path& path, std::vector<uint32_t>* words,
                std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that failed to open leaves the stream neither good nor at eof, so it is reported here.
  if (!in.good() && !in.eof()) {
    *error = "cannot read " + path.string();
    return false;
  }
  words->clear();
  // Only whole words are kept, so 1 to 3 trailing bytes are dropped. Bytes are read most
  // significant first: 38 61 ff f0 gives 0x3861FFF0.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    words->push_back(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
  }
  return true;
}

bool text_words(const std::filesystem::path& object, const std::filesystem::path& bin,
                std::vector<uint32_t>* words, std::string* error) {
  // The && means the binary is read only if objcopy succeeded, and error comes from whichever step
  // failed.
  return run_tool({tool("objcopy"), "-O", "binary", "-j", ".text", object.string(), bin.string()},
                  error) &&
         read_words(bin, words, error);
}

// Hex digits and x are accepted so that a head like "0x1F" passes as numeric; canonical_number
// makes the final decision.
bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' ||
         c == 'X';
}

// Canonical decimal of a number token; the token itself when it is no number.
std::string canonical_number(std::string_view token, bool hex_default) {
  std::string_view digits = token;
  bool negative = false;
  if (!digits.empty() && digits[0] == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  // hex_default reads bare digits as hexadecimal, as objdump prints branch targets like
  // "80003100". The size check means "0x" alone is not stripped; its 'x' then makes the token come
  // back unchanged.
  int base = hex_default ? 16 : 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // A lone "-" has no digits and comes back as is.
  if (digits.empty()) return std::string(token);
  unsigned long long value = 0;
  for (char c : digits) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return std::string(token);
    value = value * base + v;
  }
  // A zero value drops its sign, so "-0" gives "0"; "-0x10" gives "-16".
  return (negative && value ? "-" : "") + std::to_string(value);
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

bool assemble(const std::string& source, bool gekko, std::vector<uint32_t>* words,
              std::string* error) {
  testing_support::TempDir dir;
  testing_support::write_text(dir / "in.s", source);
  std::vector<std::string> argv = {tool("as"), "-mregnames", "-o", (dir / "in.o").string(),
                                   (dir / "in.s").string()};
  // -mgekko goes right after the tool name, ahead of the other options.
  if (gekko) argv.insert(argv.begin() + 1, "-mgekko");
  return run_tool(argv, error) && text_words(dir / "in.o", dir / "in.bin", words, error);
}

bool compile_program(const std::filesystem::path& c_file, std::vector<uint32_t>* words,
                     std::string* error) {
  testing_support::TempDir dir;
  const auto elf = dir / "program.elf";
  // The .text address passed to the linker, 0x80003100, is the one the header promises for the
  // program.
  return run_tool({tool("gcc"), "-mcpu=750", "-O2", "-ffreestanding", "-nostdlib", "-static",
                   "-fno-pic", "-Wl,-Ttext=0x80003100", c_file.string(), "-o", elf.string()},
                  error) &&
         text_words(elf, dir / "program.bin", words, error);
}

bool objdump_words(const std::vector<uint32_t>& words, uint32_t address,
                   std::vector<std::string>* lines, std::string* error) {
  testing_support::TempDir dir;
  const auto bin = dir / "words.bin";
  {
    std::ofstream out(bin, std::ios::binary);
    for (uint32_t w : words) {
      const char bytes[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16),
                             static_cast<char>(w >> 8), static_cast<char>(w)};
      out.write(bytes, 4);
    }
  }
  char vma[16];
  // Formatted as 0x plus eight hex digits for --adjust-vma, so the first word is listed at
  // address.
  std::snprintf(vma, sizeof vma, "0x%08X", address);
  const Run run = spawn({tool("objdump"), "-D", "-b", "binary", "-m", "powerpc:750", "-EB", "-M",
                         "gekko", std::string("--adjust-vma=") + vma, bin.string()});
  if (run.exit_code != 0) {
    *error = "objdump failed: " + run.err;
    return false;
  }
  // Lines look like "80003100:\t38 61 ff f0 \taddi    r3,r1,-16".
  lines->clear();
  std::istringstream in(run.out);
  std::string line;
  while (std::getline(in, line)) {
    // Only lines containing ":\t" are instruction lines; headers and blank lines are skipped.
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    // The text starts after the tab that follows the byte column. A line without that tab yields
    // "", which keeps one entry per word.
    const size_t tab = line.find('\t', colon + 2);
    lines->push_back(tab == std::string::npos ? "" : line.substr(tab + 1));
  }
  if (lines->size() != words.size()) {
    *error = "objdump printed " + std::to_string(lines->size()) + " lines for " +
             std::to_string(words.size()) + " words";
    return false;
  }
  return true;
}

std::string normalise(std::string_view text, bool last_is_address) {
  // The symbol annotation is cut before trimming, so "bl 80003120 <fib>" becomes "bl 80003120".
  if (const size_t symbol = text.find(" <"); symbol != std::string_view::npos)
    text = text.substr(0, symbol);
  const std::string whole = trim(text);
  const size_t blank = whole.find_first_of(" \t");
  std::string result = whole.substr(0, blank);
  // A bare mnemonic such as "sc" comes back with no trailing blank.
  if (blank == std::string::npos) return result;

  std::vector<std::string> operands;
  std::string_view rest = std::string_view(whole).substr(blank);
  while (true) {
    // Operands are split at every comma and trimmed, which removes spacing differences between the
    // two sides.
    const size_t comma = rest.find(',');
    operands.push_back(trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  for (size_t i = 0; i < operands.size(); ++i) {
    std::string& op = operands[i];
    // Only the last operand is read as hexadecimal by default, and only when last_is_address is
    // set.
    const bool address = last_is_address && i + 1 == operands.size();
    // A displacement is split at '(' so that only the number is converted: "-0x10(r1)" becomes
    // "-16(r1)".
    const size_t paren = op.find('(');
    const std::string head = op.substr(0, paren);
    const std::string tail = paren == std::string::npos ? "" : op.substr(paren);
    bool numeric = !head.empty();
    for (size_t k = 0; k < head.size(); ++k)
      if (!(is_number_char(head[k]) || (k == 0 && head[k] == '-'))) numeric = false;
    if (numeric) op = canonical_number(head, address) + tail;
  }
  result += ' ';
  // The result joins operands with bare commas, as in "addi r3,r1,-16".
  for (size_t i = 0; i < operands.size(); ++i) result += (i ? "," : "") + operands[i];
  return result;
}

}  // namespace gekko_test
