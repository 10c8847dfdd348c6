// The files through which the tests drive the fake game and read what it saw.
#pragma once

#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fake_game {

namespace fs = std::filesystem;

// What one process of the fake game recorded at its start.
struct Record {
  std::vector<std::string> args;
  std::string cwd;
  int parent = 0;
  std::string group_leader;  // "yes" when it leads its process group
  std::string env;                       // VARNOK_LAUNCHER, "(unset)" when missing
  std::map<int, std::string> descriptors;  // descriptor -> what it is open on
  bool found = false;
};

inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The control file: lines of "<role> <command> [argument]".
inline void control(const fs::path& user, const std::string& lines) { write_text(user / "fake-game.txt", lines); }

// Lets a process waiting for `name` go on.
inline void release(const fs::path& user, const std::string& name) { write_text(user / name, ""); }

inline Record record(const fs::path& user, const std::string& role) {
  Record record;
  std::ifstream in(user / ("record-" + role + ".txt"));
  record.found = bool(in);
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank), value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "arg") record.args.push_back(value);
    else if (key == "cwd") record.cwd = value;
    else if (key == "parent") record.parent = std::stoi(value);
    else if (key == "group-leader") record.group_leader = value;
    else if (key == "env") record.env = value;
    else if (key == "fd") record.descriptors[std::stoi(value)] = value.substr(value.find(' ') + 1);
  }
  return record;
}

// Waits until the file exists (a process of the fake game made it).
inline bool wait_for_file(const fs::path& path, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The start time of a process from /proc/<pid>/stat, "" when there is no such process
// (an ended process not yet waited for still has one).
inline std::string start_time_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return "";
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 20; ++i) fields >> field;
  return field;
}

// Every process the fake game ran that still exists, as a zombie or running: "<pid> <start>".
inline std::vector<std::string> processes_left(const fs::path& user) {
  std::vector<std::string> left;
  std::ifstream in(user / "processes.txt");
  for (std::string pid, start; in >> pid >> start;)
    if (start_time_of(pid) == start) left.push_back(pid + " " + start);
  return left;
}

// The children of this process, zombies included, over all its threads.
inline std::vector<std::string> children_of_this_process() {
  std::vector<std::string> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (std::string pid; in >> pid;) children.push_back(pid);
  }
  return children;
}

}  // namespace fake_game

// Readable values in failed comparisons.
namespace QTest {
template <>
inline char* toString(const std::string& text) {
  return qstrdup(("\"" + text + "\"").c_str());
}
template <>
inline char* toString(const std::vector<std::string>& list) {
  std::string text = "{";
  for (const std::string& item : list) text += (text.size() > 1 ? ", \"" : "\"") + item + "\"";
  return qstrdup((text + "}").c_str());
}
template <>
inline char* toString(const std::map<int, std::string>& map) {
  std::string text = "{";
  for (const auto& [key, value] : map) text += (text.size() > 1 ? ", " : "") + std::to_string(key) + ": " + value;
  return qstrdup((text + "}").c_str());
}
}  // namespace QTest
