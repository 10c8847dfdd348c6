// Folder trees for the update tests: build one from a short description, and take a
// picture of one (every folder, file with its bytes and mode, and link with its target)
// to compare a home byte for byte before and after.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace update_testing {

// Entries by relative path: "dir" makes a folder, "-> target" a symbolic link,
// anything else a file with that text.
using TreeSpec = std::map<std::string, std::string>;
void make_tree(const std::filesystem::path& root, const TreeSpec& spec);

// Every entry under root by relative path: "dir", "-> target" or "file <mode> <bytes>".
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

}  // namespace update_testing
