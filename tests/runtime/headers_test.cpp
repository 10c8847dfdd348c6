// Every header of the runtime compiles on its own, with the flags a game build uses, so a
// game source may include any one of them first.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/spawn.h"

namespace {

TEST(RuntimeHeaders, EachCompilesOnItsOwn) {
  const std::filesystem::path include = VARNOK_RUNTIME_INCLUDE;
  std::vector<std::string> headers;
  for (const auto& entry : std::filesystem::directory_iterator(include / "ppc"))
    if (entry.path().extension() == ".h") headers.push_back("ppc/" + entry.path().filename().string());
  ASSERT_GE(headers.size(), 10u);
  std::vector<testing_support::Run> runs(headers.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < headers.size(); ++i)
    workers.emplace_back([&, i] {
      runs[i] = testing_support::spawn({"g++", "-std=c++20", "-O2", "-march=native", "-fsyntax-only", "-Wall", "-Wextra",
                                        "-Werror", "-I", include.string(), "-x", "c++", "-include", headers[i],
                                        "/dev/null"});
    });
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < headers.size(); ++i)
    EXPECT_EQ(runs[i].exit_code, 0) << headers[i] << "\n" << runs[i].err;
}

}  // namespace
