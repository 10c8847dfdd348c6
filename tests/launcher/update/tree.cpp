/*
 * Builds test trees from a TreeSpec and reads trees back into maps keyed by relative path, so two
 * trees compare with ==.
 */
#include "tree.h"

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace update_testing {

namespace fs = std::filesystem;

// Parent folders are made for each entry, so "a/b" needs no separate "a" entry; a link's target is
// written as given and never checked.
void make_tree(const fs::path& root, const TreeSpec& spec) {
  fs::create_directories(root);
  for (const auto& [name, what] : spec) {
    const fs::path path = root / name;
    fs::create_directories(path.parent_path());
    if (what == "dir") {
      fs::create_directories(path);
    } else if (what.rfind("-> ", 0) == 0) {
      fs::create_symlink(what.substr(3), path);
    } else {
      testing_support::write_text(path, what);
    }
  }
}

// Folder links are not entered, and every link is reported with its target, for example "-> /etc".
// A file's permission bits come first in decimal, so mode 0644 appears as 420, and a change of
// mode alone makes two pictures differ.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    // The link test comes before is_directory, which follows links, so a link to a folder is
    // recorded as a link.
    if (it->is_symlink()) {
      out[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[name] = "dir";
    } else {
      struct stat st {};
      ::lstat(it->path().c_str(), &st);
      out[name] = "file " + std::to_string(st.st_mode & 07777) + " " + testing_support::read_text(it->path());
    }
  }
  return out;
}

}  // namespace update_testing
