// The whole program under a limit on the size of the files it writes, as a
// site's `ulimit -f` or a service's settings set it, with the limit's signal
// at its default action: a write past the limit fails as on a full disk, the
// program goes on, its log and its text output keep whole lines only, and it
// writes again once the limit is lifted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/ticket_profile.h"
#include "support/file_text.h"
#include "support/running_program.h"
#include "support/sanitized.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex::test::CountOf;
using tarvex::test::FileText;

class FileSizeLimit : public testing::Test {
 protected:
  void SetUp() override {
    if (tarvex::test::kSanitized) program_.AddEnvironment("ASAN_OPTIONS=detect_leaks=0");
    program_.KeepLog();
    std::vector<CIndSettings> indicators{tarvex::test::TextTicketIndicator(text_.string())};
    CDevProfile profile;
    tarvex::test::TicketProfile(profile);
    std::string error;
    ASSERT_TRUE(program_.Start(indicators, profile, &error)) << error;
  }

  // Plays ticket `number` and waits until its line is in the file `path`.
  bool Weigh(int number, const fs::path& path) {
    if (!program_.pty(0).Write(tarvex::test::Ticket(number))) return false;
    const std::string line = "," + std::to_string(number) + ",1200 kg\r\n";
    return tarvex::test::WaitUntil([&] { return CountOf(FileText(path), line) == 1; }, 20s);
  }

  // The program's limit on the size of a file, set from here (the soft one:
  // raising a hard limit again takes a privilege a test may not have).
  bool LimitFileSize(rlim_t bytes) {
    rlimit limit{};
    if (::prlimit(program_.process()->pid(), RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
    limit.rlim_cur = bytes;
    return ::prlimit(program_.process()->pid(), RLIMIT_FSIZE, &limit, nullptr) == 0;
  }

  tarvex::test::RunningProgram program_;
  const fs::path text_ = fs::path(program_.DataFolder()).parent_path() / "tickets.txt";
};

TEST_F(FileSizeLimit, AWritePastItFailsAsOnAFullDiskAndTheProgramGoesOn) {
  ASSERT_TRUE(Weigh(1, text_));
  // A few tickets' room left in either file: the ones after it are cut.
  const auto largest = std::max(fs::file_size(text_), fs::file_size(program_.LogPath()));
  ASSERT_TRUE(LimitFileSize(largest + 300)) << std::strerror(errno);
  int number = 2;
  for (; number < 40; ++number) {
    ASSERT_TRUE(program_.pty(0).Write(tarvex::test::Ticket(number)));
    // Each ticket either reaches the text file or is said to have failed.
    const std::string line = "," + std::to_string(number) + ",1200 kg\r\n";
    ASSERT_TRUE(tarvex::test::WaitUntil(
        [&] {
          return CountOf(FileText(text_), line) == 1 ||
                 program_.process()->Errors().find("," + std::to_string(number) + ",1200 kg") !=
                     std::string::npos ||
                 program_.process()->Wait(0ms) >= 0;
        },
        20s))
        << number << "\n"
        << program_.process()->Errors();
    ASSERT_EQ(program_.process()->Wait(0ms), -1) << number << "\n" << program_.process()->Errors();
    if (CountOf(FileText(text_), line) == 0 && number > 6) break;
  }
  ASSERT_LT(number, 40) << "the limit never stopped a write";
  ASSERT_EQ(program_.process()->Wait(0ms), -1) << program_.process()->Errors();
  const std::string log = FileText(program_.LogPath());
  const std::string text = FileText(text_);
  // The log, whose lines are longer, met the limit before the text output.
  EXPECT_EQ(CountOf(log, "Ticket: " + std::to_string(number) + " "), 0u) << log;
  EXPECT_TRUE(log.ends_with("\r\n")) << log;
  EXPECT_TRUE(text.ends_with("\r\n")) << text;
  EXPECT_LE(text.size(), largest + 300);
  // Each lost ticket is said with its values.
  EXPECT_NE(program_.process()->Errors().find("," + std::to_string(number) + ",1200 kg"),
            std::string::npos)
      << program_.process()->Errors();

  ASSERT_TRUE(LimitFileSize(RLIM_INFINITY));
  const int after = number + 1;
  ASSERT_TRUE(Weigh(after, text_)) << FileText(text_) << program_.process()->Errors();
  EXPECT_TRUE(tarvex::test::WaitUntil(
      [&] {
        return CountOf(FileText(program_.LogPath()), "Ticket: " + std::to_string(after) + " ") == 1;
      },
      20s))
      << FileText(program_.LogPath());
  EXPECT_TRUE(FileText(text_).ends_with("\r\n"));
  EXPECT_EQ(program_.Stop(), 0) << program_.LastErrors();
}

}  // namespace
