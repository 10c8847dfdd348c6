// Prints where standard input comes from, then the number of every open descriptor
// (its own directory handle left out), one per line.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

int main() {
  char target[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/fd/0", target, sizeof target - 1);
  std::printf("stdin %s\n", n > 0 ? target : "?");
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 1;
  std::set<int> fds;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != dirfd(dir)) fds.insert(fd);
  }
  closedir(dir);
  for (int fd : fds) std::printf("%d\n", fd);
  return 0;
}
