// Whole-file reading and writing for the recompiler's binary inputs and outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recomp {

// Replaces *bytes with the file's whole contents. Fails with "cannot open <path>" when
// the file cannot be opened (leaving *bytes alone), and with "cannot read <path>: <why>"
// when reading breaks off, so that a cut-short file is never taken for a whole one.
bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Creates or truncates the file and writes size bytes. Fails with "cannot write <path>"
// when it cannot be opened, and with "cannot write <path>: <why>" when the bytes do
// not all reach it.
bool write_file(const std::string& path, const void* data, std::size_t size, std::string* error);

}  // namespace recomp
