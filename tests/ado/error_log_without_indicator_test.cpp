// An error log written while no indicator is written for (the plug-in's table
// empty) still tells a failure once per outage, not at every entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin_common/error_log.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

TEST(ErrorLogWithoutIndicator, AFailureIsSaidOncePerOutage) {
  tarvex::test::TempDir dir;
  // A folder where the log's file should be: it cannot be opened for writing.
  const std::string path = (dir / "Err.txt").string();
  std::filesystem::create_directory(path);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(AppendErrorLog({path.c_str()}, "first entry\r\n"));
  EXPECT_FALSE(AppendErrorLog({path.c_str()}, "second entry\r\n"));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(tarvex::test::CountOf(said, "Cannot write the error log [" + path + "]"), 1u) << said;

  // The log goes in again; its next failure is a new outage.
  std::filesystem::remove(path);
  EXPECT_TRUE(AppendErrorLog({path.c_str()}, "third entry\r\n"));
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AppendErrorLog({path.c_str()}, "fourth entry\r\n"));
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(tarvex::test::CountOf(said, "Cannot write the error log [" + path + "]"), 1u) << said;
}

}  // namespace
