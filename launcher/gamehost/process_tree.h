// What the game host asks the system about the processes it adopts: which are its
// children now, and which program file each of them runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace launcher {

// A program file as the file system knows it: two paths name the same program when
// they lead to the same file, whatever the paths say.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file at `path`, following links; empty when it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The program file a running process runs; empty when the process has ended (a zombie
// runs nothing any more) or cannot be looked at.
std::optional<FileIdentity> program_identity(pid_t pid);

// The processes whose parent is this process, ended ones not yet waited for included.
std::vector<pid_t> children_of_this_process();

}  // namespace launcher
