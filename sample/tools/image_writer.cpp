/*
 * Lays out a disc image in one growing byte vector: the header with id, magic and title, zero
 * padding up to the fixed DOL offset, the DOL, then a file-system table and the files' data, each
 * started on a 32-byte boundary. File paths are first split into a tree of Nodes whose std::map
 * children stay sorted by name, and flatten turns that tree into table Entries in depth-first
 * order. Data offsets go to file entries in that same order, so the last pass can append each file
 * by zero-padding up to its offset. The header's offset fields are written last, once they are
 * known.
 */
#include "image_writer.h"

#include <algorithm>
#include <map>

namespace disc {
namespace {

constexpr std::size_t kHeaderSize = 0x440;
constexpr std::uint32_t kDolOffset = 0x2440;  // where mastered discs put it

// Rounds up to a multiple of 32: 33 becomes 64, while 32 and 0 stay as they are.
std::size_t align32(std::size_t n) { return (n + 31) & ~std::size_t{31}; }

struct Node {
  bool is_file = false;
  std::size_t file_index = 0;
  std::map<std::string, Node> children;
};

struct Entry {
  std::uint8_t type = 0;
  std::uint32_t name_offset = 0;
  std::uint32_t word1 = 0;  // data offset of a file, parent index of a folder
  std::uint32_t word2 = 0;  // size of a file, index after the last descendant of a folder
  std::size_t file_index = 0;
};

// Appends one entry per child in name order, and each name with a trailing NUL to names; a
// folder's descendants follow it directly. Example: children a (a folder holding x) and b give a
// at index 1 with parent 0, x at 2 and b at 3, a's word2 becomes 3, and names is a, x, b with
// offsets 0, 2 and 4.
void flatten(const Node& node, std::uint32_t parent, std::vector<Entry>& entries, std::string& names) {
  for (const auto& [name, child] : node.children) {
    Entry entry;
    entry.name_offset = static_cast<std::uint32_t>(names.size());
    names += name;
    names += '\0';
    if (child.is_file) {
      entry.file_index = child.file_index;
      entries.push_back(entry);
      continue;
    }
    entry.type = 1;
    entry.word1 = parent;
    const std::size_t index = entries.size();
    entries.push_back(entry);
    flatten(child, static_cast<std::uint32_t>(index), entries, names);
    // Set after the recursion, when entries.size() is one past the folder's last descendant.
    entries[index].word2 = static_cast<std::uint32_t>(entries.size());
  }
}

}  // namespace

void put_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  // Grows the vector when the word reaches past its end, so a field can be written beyond the
  // current size.
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t get_be32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // at() throws std::out_of_range when fewer than four bytes remain after offset.
  for (int i = 0; i < 4; ++i) value = (value << 8) | bytes.at(offset + i);
  return value;
}

bool valid_game_id(const std::string& id) {
  if (id.size() != 6) return false;
  for (const char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

WrittenImage build_image(const std::string& game_id, const std::string& title, const std::vector<std::uint8_t>& dol,
                         const std::vector<WriterFile>& files) {
  WrittenImage disc;
  std::vector<std::uint8_t>& out = disc.bytes;
  out.assign(kHeaderSize, 0);
  // A shorter id leaves the remaining id bytes zero.
  for (std::size_t i = 0; i < 6 && i < game_id.size(); ++i) out[i] = static_cast<std::uint8_t>(game_id[i]);
  put_be32(out, 0x1C, 0xC2339F3D);
  // 0x20 plus at most 0x3E0 bytes ends at 0x400, short of the offset fields at 0x420.
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 0x3E0), out.begin() + 0x20);

  disc.dol_offset = kDolOffset;
  out.resize(kDolOffset, 0);
  out.insert(out.end(), dol.begin(), dol.end());

  Node root;
  for (std::size_t f = 0; f < files.size(); ++f) {
    Node* node = &root;
    std::string rest = files[f].path;
    for (;;) {
      const std::size_t slash = rest.find('/');
      // operator[] creates a node on first use, so files in one folder share its Node; a repeated
      // full path keeps the last file's index.
      Node& child = node->children[rest.substr(0, slash)];
      if (slash == std::string::npos) {
        child.is_file = true;
        child.file_index = f;
        break;
      }
      node = &child;
      rest = rest.substr(slash + 1);
    }
  }
  std::vector<Entry> entries(1);  // the root folder
  entries[0].type = 1;
  std::string names;
  flatten(root, 0, entries, names);
  entries[0].word2 = static_cast<std::uint32_t>(entries.size());

  disc.table_entries = static_cast<std::uint32_t>(entries.size());
  disc.table_offset = static_cast<std::uint32_t>(align32(out.size()));
  disc.table_size = static_cast<std::uint32_t>(12 * entries.size() + names.size());
  // Data starts at the next 32-byte boundary after the table: a table at 0x2460 of 4 entries and 6
  // name bytes (54 bytes) puts the first file at 0x24A0.
  std::size_t data = align32(disc.table_offset + disc.table_size);
  for (Entry& entry : entries) {
    if (entry.type == 1) continue;
    entry.word1 = static_cast<std::uint32_t>(data);
    entry.word2 = static_cast<std::uint32_t>(files[entry.file_index].bytes.size());
    // An empty file takes no space, so the next file gets the same offset.
    data = align32(data + entry.word2);
  }

  out.resize(disc.table_offset, 0);
  for (const Entry& entry : entries) {
    const std::size_t at = out.size();
    out.resize(at + 12, 0);
    put_be32(out, at, (std::uint32_t{entry.type} << 24) | entry.name_offset);
    put_be32(out, at + 4, entry.word1);
    put_be32(out, at + 8, entry.word2);
  }
  out.insert(out.end(), names.begin(), names.end());
  for (const Entry& entry : entries) {
    if (entry.type == 1) continue;
    // Pads with zeros up to the offset assigned above; this works because offsets rise in entry
    // order.
    out.resize(entry.word1, 0);
    const auto& bytes = files[entry.file_index].bytes;
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.resize(align32(out.size()), 0);

  // Written only now that the offsets are known; by this point out is longer than 0x430.
  put_be32(out, 0x420, disc.dol_offset);
  put_be32(out, 0x424, disc.table_offset);
  put_be32(out, 0x428, disc.table_size);
  put_be32(out, 0x42C, disc.table_size);
  return disc;
}

}  // namespace testing_support
