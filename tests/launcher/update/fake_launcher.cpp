// A stand-in for a new package's launcher in the update tests. It does what the file
// fake-answer.txt beside it says: "hang" (after writing fake-started beside itself),
// "exit N", or any other text, which it prints with exit code 0.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main() {
  char self[PATH_MAX] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;
  std::string dir(self);
  dir.erase(dir.rfind('/'));
  std::ifstream in(dir + "/fake-answer.txt");
  std::stringstream answer;
  answer << in.rdbuf();
  const std::string text = answer.str();
  if (text.rfind("hang", 0) == 0) {
    std::ofstream(dir + "/fake-started") << "started";
    for (;;) ::pause();
  }
  if (text.rfind("exit ", 0) == 0) return std::atoi(text.c_str() + 5);
  std::fputs(text.c_str(), stdout);
  return 0;
}
