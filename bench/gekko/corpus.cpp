/*
 * Reads an ar archive whole, walks its members by their 60-byte headers, and appends big-endian
 * 32-bit words from every executable PROGBITS section of each member that is a 32-bit big-endian
 * ELF object. Sizes are checked against the buffer before each member or section is read. A member
 * that overruns the file ends the walk, while a malformed object or section is skipped.
 * run_quietly starts a program found through PATH with its standard output on /dev/null and waits
 * for its exit code.
 */
#include "corpus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace gekko_bench {
namespace {

uint32_t be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The executable sections of one 32-bit big-endian ELF object; anything else is skipped.
void elf_text(const unsigned char* data, size_t size, std::vector<uint32_t>* words) {
  // 52 is the size of a 32-bit ELF header; byte 4 equal to 1 means the 32-bit class, and byte 5
  // equal to 2 means big-endian.
  if (size < 52 || std::memcmp(data, "\x7F" "ELF", 4) != 0 || data[4] != 1 || data[5] != 2) return;
  const uint32_t shoff = be32(data + 32);
  const uint16_t shentsize = be16(data + 46), shnum = be16(data + 48);
  // The product is taken in 64 bits and compared with size - shoff, so neither side wraps; 40 is
  // the size of a 32-bit section header.
  if (shentsize < 40 || shoff > size || uint64_t{shnum} * shentsize > size - shoff) return;
  for (uint16_t i = 0; i < shnum; ++i) {
    const unsigned char* sh = data + shoff + size_t{i} * shentsize;
    const uint32_t type = be32(sh + 4), flags = be32(sh + 8);
    const uint32_t offset = be32(sh + 16), length = be32(sh + 20);
    if (type != 1 /* PROGBITS */ || !(flags & 4) /* EXECINSTR */) continue;
    if (offset > size || length > size - offset) continue;
    // A trailing partial word is dropped, so a 10-byte section gives two words.
    for (uint32_t k = 0; k + 4 <= length; k += 4) words->push_back(be32(data + offset + k));
  }
}

}  // namespace

bool load_archive_text(const std::string& path, std::vector<uint32_t>* words, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8 || bytes.compare(0, 8, "!<arch>\n") != 0) {
    *error = path + " cannot be read as an archive.";
    return false;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = 8;
  while (at + 60 <= bytes.size()) {
    // The member size is the decimal field at offset 48 of the header; strtoul stops at its
    // padding blanks.
    const size_t member_size = std::strtoul(bytes.substr(at + 48, 10).c_str(), nullptr, 10);
    const size_t start = at + 60;
    if (member_size > bytes.size() - start) break;
    elf_text(data + start, member_size, words);
    // Members start at even offsets, so a 51-byte member whose header is at 8 puts the next header
    // at 8+60+51+1 = 120.
    at = start + member_size + (member_size & 1);
  }
  return true;
}

int run_quietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is redirected, so the program's standard error still reaches ours.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A program ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gekko_bench
