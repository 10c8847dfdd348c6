#include "os/process_tree.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace os {
namespace {

// How long the freeze may take before the kill goes ahead anyway (a process in an
// uninterruptible wait stops only when that wait ends).
constexpr int kFreezeRounds = 500;
constexpr useconds_t kFreezePause = 1000;

struct ProcessEntry {
  int pid = 0;
  int parent = 0;
  int group = 0;
  char state = '?';
};

// /proc/<pid>/stat is "pid (name) state parent group ...", where the name may hold
// blanks and parentheses of its own: the fields are read after the last ')'.
bool read_entry(int pid, ProcessEntry* entry) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream fields(text.substr(name_end + 1));
  entry->pid = pid;
  return static_cast<bool>(fields >> entry->state >> entry->parent >> entry->group);
}

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> all;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessEntry entry;
    if (read_entry(std::atoi(name.c_str()), &entry)) all.push_back(entry);
  }
  return all;
}

bool stopped_or_gone(char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X'; }

}  // namespace

void enter_own_process_group() { ::setpgid(0, 0); }

void kill_process_tree(int pid) {
  if (pid <= 0) return;
  // The child makes its own group before it runs its program; this covers a stop that
  // comes before it got so far (and fails harmlessly after).
  ::setpgid(pid, pid);
  const int self = ::getpid();
  const int own_group = ::getpgrp();

  std::set<int> members{pid};
  std::set<int> groups;
  if (pid != own_group) groups.insert(pid);
  ::kill(pid, SIGSTOP);
  for (int round = 0; round < kFreezeRounds; ++round) {
    const std::vector<ProcessEntry> all = list_processes();
    bool grown = false;
    for (bool again = true; again;) {
      again = false;
      for (const ProcessEntry& entry : all) {
        if (entry.pid == self || members.count(entry.pid)) continue;
        if (!members.count(entry.parent) && !groups.count(entry.group)) continue;
        members.insert(entry.pid);
        if (entry.group != own_group) groups.insert(entry.group);
        ::kill(entry.pid, SIGSTOP);
        grown = again = true;
      }
    }
    if (grown) continue;
    // Nothing new: done once every member has really stopped (a stop is delivered
    // a little later than it is sent, and a process may still start one until then).
    bool frozen = true;
    for (const ProcessEntry& entry : all)
      if (members.count(entry.pid) && !stopped_or_gone(entry.state)) frozen = false;
    if (frozen) break;
    ::usleep(kFreezePause);
  }
  for (int group : groups) ::kill(-group, SIGKILL);
  for (int member : members) ::kill(member, SIGKILL);
}

}  // namespace os
