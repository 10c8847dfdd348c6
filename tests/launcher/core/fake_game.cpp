// A stand-in for a built game: answers --version with the version written in the file
// beside it (<program>.version), so a test can make it current or out of date, and
// counts the questions in <program>.runs.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--version") != 0) return 0;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  const std::string program(self, static_cast<std::size_t>(length));
  std::ofstream(program + ".runs", std::ios::app) << "--version\n";
  std::string version;
  std::ifstream(program + ".version") >> version;
  std::printf("Varnok %s: Tarnello test build\n", version.c_str());
  return 0;
}
