// tarvex-sim, the indicator the README's example runs: its port is opened by
// the link it makes, frames and tickets come in the profile's framing, and it
// cleans up after itself when told to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "indicator/comm.h"
#include "support/child_process.h"
#include "support/run_command.h"
#include "support/stop_signal_cases.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(TARVEX_BINARY_DIR) + "/tarvex-sim");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The first line is the port's path.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    ::close(out[0]);
  }
  ~Simulator() {
    if (pid_ > 0) Stop();
  }
  // SIGTERM, then the exit status.
  int Stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // Sends `sig` and waits at most `limit` for the end: the exit status, or -1
  // when it still ran (it is then killed).
  int StopWith(int sig, std::chrono::milliseconds limit) {
    ::kill(pid_, sig);
    const bool ended = tarvex::test::AwaitEnd(pid_, limit);
    if (!ended) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended ? status : -1;
  }
  // The bytes it has written so far (the kernel's count).
  long long Written() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value) {
      if (key == "wchar:") return value;
    }
    return -1;
  }
  const std::string& path() const { return path_; }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// Reads from the port until `want` bytes came or two seconds passed.
std::string ReadPort(CComm& comm, size_t want) {
  std::string got;
  auto deadline = Clock::now() + 2s;
  BYTE buffer[1024];
  while (got.size() < want && Clock::now() < deadline) {
    if (!comm.WaitEvent()) break;
    if (comm.WaitEventResult(TRUE) & EV_RXCHAR) {
      int n = comm.Read(buffer, sizeof buffer, FALSE);
      got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(std::max(n, 0)));
    }
  }
  return got;
}

TEST(SerialSimulator, PlaysFramesAndTicketsThroughItsLink) {
  tarvex::test::TempDir dir;
  const std::string link = (dir / "scale").string();
  Simulator sim({"--link", link, "--rate", "200", "--weight", "2000", "--print-start", "%02",
                 "--print-end", "%03", "--ticket-every", "5"});
  ASSERT_TRUE(sim.running());
  ASSERT_FALSE(sim.path().empty());
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.path());

  CComm comm(link.c_str());
  ASSERT_TRUE(comm.IsOpen());
  std::string stream = ReadPort(comm, 600);
  // Whole frames of the built-in layout, and tickets between start and end bytes.
  size_t frame = stream.find('\n');
  ASSERT_NE(frame, std::string::npos);
  size_t end = stream.find('\r', frame);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end - frame + 1, 18u) << "start, 7 weight characters, 8 blanks, unit, end";
  EXPECT_EQ(stream[end - 1], 'k');
  size_t ticket = stream.find('\x02');
  ASSERT_NE(ticket, std::string::npos) << "no ticket in " << stream.size() << " bytes";
  EXPECT_EQ(stream.compare(ticket + 1, 7, "TICKET "), 0);
  EXPECT_NE(stream.find('\x03', ticket), std::string::npos);

  int status = sim.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)))
      << "the link outlived the simulator";
}

TEST(SerialSimulator, StopRightAfterTheLinkStillCleansUp) {
  tarvex::test::TempDir dir;
  const std::string link = (dir / "scale").string();
  Simulator sim({"--link", link});
  ASSERT_FALSE(sim.path().empty());
  int status = sim.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

class SimulatorStop : public testing::TestWithParam<tarvex::test::StopSignalCase> {};

// Nobody has read the port, so its buffer is full and the player waits for
// room: each stop signal still ends the simulator at once and removes its link.
TEST_P(SimulatorStop, EndsPromptlyWhileItsPortIsFull) {
  tarvex::test::TempDir dir;
  const std::string link = (dir / "scale").string();
  Simulator sim({"--link", link, "--rate", "0"});
  ASSERT_FALSE(sim.path().empty());
  // Full: as fast as it may write, it has written nothing more for half a second.
  long long before = -1;
  long long now = sim.Written();
  for (int i = 0; i < 40 && (now != before || now < 4096); ++i) {
    std::this_thread::sleep_for(500ms);
    before = now;
    now = sim.Written();
  }
  ASSERT_TRUE(now == before && now >= 4096) << "the port never filled: " << now << " bytes";
  const auto start = Clock::now();
  const int status = sim.StopWith(GetParam().signal, 2s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  ASSERT_NE(status, -1) << "still running 2 s after the signal";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)))
      << "the link outlived the simulator";
  RecordProperty("EndedAfterMs", static_cast<int>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(SerialSimulator, SimulatorStop, tarvex::test::StopSignalCases(),
                         tarvex::test::StopSignalCaseName);

// A wrong argument is named, wherever it stands, and nothing is played.
TEST(SerialSimulator, NamesTheArgumentItDoesNotUnderstand) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--bogus"}, "tarvex-sim: unknown option --bogus\n"},
      {{"--rate", "5", "--bogus"}, "tarvex-sim: unknown option --bogus\n"},
      {{"--bogus", "1"}, "tarvex-sim: unknown option --bogus\n"},
      {{"stray"}, "tarvex-sim: unexpected argument stray\n"},
      {{"--count", "3", "--rate"}, "tarvex-sim: --rate needs a value\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{std::string(TARVEX_BINARY_DIR) + "/tarvex-sim"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = tarvex::test::RunCommand(argv);
    EXPECT_EQ(run.exit_code, 2) << c.says << run.output;
    EXPECT_EQ(run.output.rfind(c.says, 0), 0u) << run.output;
  }
}

// --help is asked for: the usage goes to standard output, for a pager, and the
// run succeeds.
TEST(SerialSimulator, HelpPrintsTheUsageOnStandardOutput) {
  const auto run = tarvex::test::RunCommand({"sh", "-c", "exec \"$0\" --help 2>/dev/null",
                                             std::string(TARVEX_BINARY_DIR) + "/tarvex-sim"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.rfind("usage: tarvex-sim [--link PATH]", 0), 0u) << run.output;
}

TEST(SerialSimulator, RefusesATicketWithoutItsStart) {
  Simulator sim({"--ticket-every", "3"});
  int status = sim.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

}  // namespace
