// Writes the window's fixture home into a new folder, for the pictures of the window and
// its benchmarks:  launcher_window_home DIR
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>

#include "window_home.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: launcher_window_home DIR\n");
    return 2;
  }
  std::string error;
  if (!window_home::make(std::filesystem::absolute(argv[1]).lexically_normal(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
