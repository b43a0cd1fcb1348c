// The first start without anyone at the display: no configuration yet, so the
// program says "Cannot open [...]". That box must not hold up the start, and
// what it says must reach standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "program_fixture.h"
#include "support/temp_dir.h"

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

// A copy that cannot make sure it runs only once refuses to start: it says
// why and ends with a status that tells a script it did not run.
struct RefusedCase {
  const char* name;
  // Makes the runtime folder the program is given under `root`; its path.
  std::string (*runtime)(const std::filesystem::path& root);
  const char* says;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedStart : public DdeProgram, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStart, EndsWithAStatusThatSaysSo) {
  tarvex::test::TempDir root;
  program_.AddEnvironment("TARVEX_UNATTENDED=1");
  program_.AddEnvironment("XDG_RUNTIME_DIR=" + GetParam().runtime(root.path()));
  std::string error;
  ASSERT_FALSE(program_.Launch(&error));
  EXPECT_EQ(program_.process()->Wait(std::chrono::seconds(20)), 1);
  const std::string errors = program_.process()->Errors();
  EXPECT_NE(errors.find("Tarvex cannot make sure it runs only once"), std::string::npos) << errors;
  EXPECT_NE(errors.find(GetParam().says), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(FirstStart, RefusedStart,
                         testing::Values(RefusedCase{"LockFolderNotPrivate",
                                                     [](const std::filesystem::path& root) {
                                                       const auto lock =
                                                           root /
                                                           ("tarvex-" + std::to_string(::getuid()));
                                                       std::filesystem::create_directory(lock);
                                                       ::chmod(lock.c_str(), 0777);
                                                       return root.string();
                                                     },
                                                     "is not a private folder"},
                                         RefusedCase{"SocketPathTooLong",
                                                     [](const std::filesystem::path& root) {
                                                       const auto deep =
                                                           root / std::string(100, 'r');
                                                       std::filesystem::create_directory(deep);
                                                       return deep.string();
                                                     },
                                                     "a socket's path may have"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
