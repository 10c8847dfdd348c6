// Whole trees of files: copying one entry with everything below it, and adding up the
// bytes of the files below a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace launcher {

// Copies a file, a link or a folder with its contents to `to`. Links are copied as
// links (never followed), files replace files of the same name, folders merge into
// existing folders, modes are kept. Other kinds of entries (pipes, sockets, devices)
// are refused. False with the system's error on the first failure.
bool copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
               std::error_code& ec);

// The bytes of the regular files below `folder` at every depth; links, and what they
// lead to, count nothing, and entries that cannot be read are passed over.
std::uint64_t tree_size(const std::filesystem::path& folder);

}  // namespace launcher
