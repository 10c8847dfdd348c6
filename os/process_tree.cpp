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

// How long the freeze may take before the kill goes ahead anyway: a stop takes effect
// only once the process runs again, which on a busy machine may take a while, and a
// process in an uninterruptible wait stops only when that wait ends.
constexpr int kFreezeRounds = 2000;
constexpr useconds_t kFreezePause = 1000;
// Sweeps after the kill for what a process not yet frozen started at the last moment.
constexpr int kSweeps = 20;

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

// The members of a tree: the processes below one already in it, and those in one of
// its process groups. Each new one is sent `signal`; the groups of all of them, as
// they are now, are added. True when a new member was found.
bool take_members(const std::vector<ProcessEntry>& all, int signal, std::set<int>* members, std::set<int>* groups) {
  const int self = ::getpid();
  const int own_group = ::getpgrp();
  bool grown = false;
  for (bool again = true; again;) {
    again = false;
    for (const ProcessEntry& entry : all) {
      if (entry.pid == self) continue;
      if (members->count(entry.pid)) {
        // A member may have moved to a group of its own since it was found.
        if (entry.group != own_group) groups->insert(entry.group);
        continue;
      }
      if (!members->count(entry.parent) && !groups->count(entry.group)) continue;
      members->insert(entry.pid);
      if (entry.group != own_group) groups->insert(entry.group);
      ::kill(entry.pid, signal);
      grown = again = true;
    }
  }
  return grown;
}

}  // namespace

void enter_own_process_group() { ::setpgid(0, 0); }

void kill_process_tree(int pid) {
  if (pid <= 0) return;
  // The child makes its own group before it runs its program; this covers a stop that
  // comes before it got so far (and fails harmlessly after).
  ::setpgid(pid, pid);
  std::set<int> members{pid};
  std::set<int> groups;
  if (pid != ::getpgrp()) groups.insert(pid);
  ::kill(pid, SIGSTOP);
  for (int round = 0; round < kFreezeRounds; ++round) {
    const std::vector<ProcessEntry> all = list_processes();
    if (take_members(all, SIGSTOP, &members, &groups)) continue;
    // Nothing new: done once every member has really stopped (until then it may
    // still start a process).
    bool frozen = true;
    for (const ProcessEntry& entry : all)
      if (members.count(entry.pid) && !stopped_or_gone(entry.state)) frozen = false;
    if (frozen) break;
    ::usleep(kFreezePause);
  }
  for (int member : members) ::kill(member, SIGKILL);
  for (int group : groups) ::kill(-group, SIGKILL);
  for (int sweep = 0; sweep < kSweeps && take_members(list_processes(), SIGKILL, &members, &groups); ++sweep)
    for (int group : groups) ::kill(-group, SIGKILL);
}

}  // namespace os
