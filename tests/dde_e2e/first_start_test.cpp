// The first start without anyone at the display: no configuration yet, so the
// program says "Cannot open [...]". That box must not hold up the start, and
// what it says must reach standard error.
#include <gtest/gtest.h>

#include <chrono>

#include "program_fixture.h"

namespace {

using tarvex::test::DdeProgram;
using Clock = std::chrono::steady_clock;

class FirstStart : public DdeProgram {};

TEST_F(FirstStart, UnattendedServesDdeAndNamesTheMissingConfiguration) {
  program_.AddEnvironment("TARVEX_UNATTENDED=1");
  const auto start = Clock::now();
  std::string error;
  ASSERT_TRUE(program_.Launch(&error)) << error;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // Served: a topic no indicator has is refused by the program, not unanswered.
  auto run = Dde({"request", "SCALE1", "WT"});
  EXPECT_EQ(run.code, 1) << run.err;
  const std::string said = "[Tarvex] Cannot open [" + program_.DataFolder() + "Tarvex.DDE_Cfg]";
  EXPECT_NE(program_.process()->Errors().find(said), std::string::npos)
      << program_.process()->Errors();
  RecordProperty("ServedAfterMs", static_cast<int>(took.count()));
}

}  // namespace
