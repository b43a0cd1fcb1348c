// The program's user-interface thread and a DDE client ask the scheduler for
// the shortest slice: a frame or an update then goes on as soon as their wait
// ends, not after a busy neighbour's slice.
#include <string>

#include "program_fixture.h"
#include "support/sched_slice.h"

namespace {

using ProgramStart = tarvex::test::DdeProgram;
using namespace std::chrono_literals;

std::string SchedFile(pid_t pid) {
  return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/sched";
}

TEST_F(ProgramStart, ItsWindowThreadAndItsClientsAskForTheShortestSlice) {
  if (!tarvex::test::KernelKeepsAskedSlices()) GTEST_SKIP() << "the kernel keeps no asked slice";
  ASSERT_NE(tarvex::test::SliceOf("/proc/thread-self/sched"), 100000)
      << "the test's own thread has the short slice already, so children could inherit it";
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  auto client = StartDde({"advise", "SCALE1", "WT"});
  ASSERT_TRUE(client->ReadLine(5s).has_value()) << client->Errors();
  EXPECT_EQ(tarvex::test::SliceOf(SchedFile(program_.process()->pid())), 100000);
  EXPECT_EQ(tarvex::test::SliceOf(SchedFile(client->pid())), 100000);
}

}  // namespace
