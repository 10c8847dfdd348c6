// Real PowerPC instruction words for the benchmarks: the executable sections of the objects
// in the cross toolchain's libc and libgcc archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gekko_bench {

// Appends the words of every executable section of every ELF object in the archive; false
// with a reason in error when the file cannot be read or is no archive.
bool load_archive_text(const std::string& path, std::vector<uint32_t>* words, std::string* error);

// Runs a program with its output thrown away; the exit code, or -1 when it could not start.
int run_quietly(const std::vector<std::string>& argv);

}  // namespace gekko_bench
