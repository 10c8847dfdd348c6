// The on-disk side of the launcher's self-update: the update folder in the home, the
// clean-up of what an earlier update left there, finding the package in an unpacked
// release, and the exchange of the home's package files for the new ones, rolled back
// when a step fails. Nothing here throws.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace launcher {

// home/update: the download, the unpacked package ("new"), the replaced files ("old")
// and updated-from.txt.
std::filesystem::path update_dir(const std::filesystem::path& home);
// home/update/updated-from.txt: "<launcher version>\n<package version before>\n".
std::filesystem::path updated_from_path(const std::filesystem::path& home);
// The launcher program of a package root.
std::filesystem::path launcher_exe(const std::filesystem::path& root);
// root/sdk/package-files.txt: every file the package installed by an update brought,
// one relative path a line. Only files listed there are ever swept out of the home.
std::filesystem::path package_files_path(const std::filesystem::path& root);

// Appends the path, relative to root, of every file and every link under root (links
// are listed, never entered). False with `ec` set when the walk fails.
bool collect_files(const std::filesystem::path& root, std::vector<std::filesystem::path>* out, std::error_code& ec);

// True when the tree under root holds no symbolic link. Otherwise false, and `error`
// names the first link (or the folder that could not be read).
bool check_no_links(const std::filesystem::path& root, std::string* error);

// The package root inside an unpacked archive: dir itself, or its one top folder that
// holds sdk/package.toml; empty when there is none or more than one.
std::filesystem::path find_package_root(const std::filesystem::path& dir);

// Removes what an update left in home/update, but keeps "old" when an update that did
// not finish left files there. Reports nothing.
void clean_up_update(const std::filesystem::path& home);

// True when the path's first element is a folder an update never touches: "user",
// "toolchain", "build" or "update".
bool is_kept_entry(const std::filesystem::path& relative);

// Renames one file or folder; the exchange makes every move through it.
using RenameStep = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to,
                                      std::error_code& ec)>;

// Exchanges the home's package files for those under new_root, moving each file it
// replaces or sweeps into old_dir under the same relative path. On failure every step
// is undone, last first, `error` (when not null) says why and the result is false.
// `rename` stands in for the file system's rename when given.
bool install_update(const std::filesystem::path& home, const std::filesystem::path& new_root,
                    const std::filesystem::path& old_dir, std::string* error, const RenameStep& rename = {});

}  // namespace launcher
