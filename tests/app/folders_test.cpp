/*
 * Checks that executable_dir is the folder /proc/self/exe links to and that home_dir equals it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/folders.h"

TEST(Folders, ExecutableDirIsTheFolderOfTheRunningProgram) {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  EXPECT_EQ(app::executable_dir(), std::filesystem::path(self).parent_path());
  EXPECT_EQ(app::home_dir(), app::executable_dir());
}
