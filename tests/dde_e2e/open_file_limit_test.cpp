// The program raises its own limit of open descriptors to the most the system
// allows it, whatever limit it was started with.
#include <sys/resource.h>

#include <string>

#include "program_fixture.h"
#include "support/open_file_limits.h"

namespace {

using ProgramStart = tarvex::test::DdeProgram;
using tarvex::test::OpenFileLimits;

TEST_F(ProgramStart, RaisesTheOpenFileLimitToTheHardLimit) {
  rlimit given{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &given), 0);
  rlimit low = given;
  low.rlim_cur = 150;  // below what the program keeps for itself
  if (low.rlim_max < low.rlim_cur) GTEST_SKIP() << "the hard limit is below 150";
  // Started under a low soft limit, which it inherits.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  StartProgram({"SCALE1"});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
  std::string soft, hard;
  ASSERT_TRUE(OpenFileLimits(program_.process()->pid(), &soft, &hard));
  EXPECT_EQ(soft, hard);
  EXPECT_EQ(hard, std::to_string(given.rlim_max));
  // Its listeners are sized to the raised limit, not the one it was started with.
  EXPECT_EQ(program_.process()->Errors().find("may open only"), std::string::npos)
      << program_.process()->Errors();
}

}  // namespace
