// Without a runtime folder the program's sockets live in the user's state
// folder, and tarvex-dde finds them there.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_fixture.h"
#include "support/wait_until.h"

namespace {

using tarvex::test::DdeProgram;
using tarvex::test::Frame;
using namespace std::chrono_literals;

class DdeStateFolder : public DdeProgram {};

TEST_F(DdeStateFolder, WithoutARuntimeFolderTarvexDdeFindsTheProgramInTheStateFolder) {
  program_.WithoutRuntimeFolder();
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  EXPECT_TRUE(std::filesystem::exists(program_.SocketPath()));
  Weigh(0, Frame("     40"));
  EXPECT_TRUE(tarvex::test::WaitUntil(
      [&] {
        return Dde({"request", "SCALE1", "WT"}).out == "40\n";
      },
      5s));
}

}  // namespace
