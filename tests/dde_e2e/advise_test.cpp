// Advise loops of tarvex-dde clients on the running program: the first value
// right after the start, the values that follow the scale, refusals, two
// clients on one item, and clients that see the program end.
#include <gtest/gtest.h>

#include <random>

#include "program_fixture.h"
#include "support/indicator_simulator.h"
#include "support/open_file_limits.h"
#include "support/wait_until.h"

namespace {

using tarvex::test::ChildProcess;
using tarvex::test::DdeProgram;
using tarvex::test::Frame;
using namespace std::chrono_literals;

class DdeAdvise : public DdeProgram {};

TEST_F(DdeAdvise, TheFirstValueFollowsTheStartThenEachChange) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  // Counting is off: the count stays 0 and still comes once, with nothing weighed.
  auto count = Dde({"advise", "SCALE1", "CNT", "--count", "1"});
  EXPECT_EQ(count.code, 0) << count.err;
  EXPECT_EQ(count.out, "CNT\t0\n");

  auto client = StartDde({"advise", "SCALE1", "WT", "--xltable"});
  EXPECT_EQ(client->ReadLine(5s).value_or("none"),
            "WT\t10 00 04 00 01 00 01 00 01 00 08 00 00 00 00 00 00 00 00 00");
  for (const char* weight : {"    100", "    250"}) Weigh(0, Frame(weight));
  EXPECT_EQ(client->ReadLine(5s).value_or("none"),
            "WT\t10 00 04 00 01 00 01 00 01 00 08 00 00 00 00 00 00 00 59 40");
  EXPECT_EQ(client->ReadLine(5s).value_or("none"),
            "WT\t10 00 04 00 01 00 01 00 01 00 08 00 00 00 00 00 00 40 6f 40");
}

TEST_F(DdeAdvise, UnknownItemsAreRefusedAndExecuteChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  Weigh(0, Frame("     40"));
  ASSERT_TRUE(tarvex::test::WaitUntil(
      [&] {
        return Dde({"request", "SCALE1", "WT"}).out == "40\n";
      },
      5s));
  auto refused = Dde({"advise", "SCALE1", "WT", "NOPE"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("refused an advise loop on item \"NOPE\""), std::string::npos)
      << refused.err;
  auto exec = Dde({"execute", "SCALE1", "[ZERO][TARE][close]"});
  EXPECT_EQ(exec.code, 0) << exec.err;
  EXPECT_EQ(Dde({"request", "SCALE1", "WT"}).out, "40\n");
  EXPECT_EQ(program_.process()->Wait(0ms), -1) << "the program still runs";
}

TEST_F(DdeAdvise, TwoIndicatorsWithOneTopicAnswerFromTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SHARED", "shared"}));
  Weigh(1, Frame("    200"));
  Weigh(0, Frame("    100"));
  ASSERT_TRUE(tarvex::test::WaitUntil(
      [&] {
        return Dde({"request", "SHARED", "WT"}).out == "100\n";
      },
      5s));
  Weigh(1, Frame("    300"));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Dde({"request", "shared", "WT"}).out, "100\n");
}

TEST_F(DdeAdvise, AChangeReachesOnlyTheClientsOfItsOwnTopic) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1", "SCALE2"}));
  auto first = StartDde({"advise", "SCALE1", "WT"});
  ASSERT_EQ(first->ReadLine(5s).value_or("none"), "WT\t0");
  auto second = StartDde({"advise", "SCALE2", "WT"});
  ASSERT_EQ(second->ReadLine(5s).value_or("none"), "WT\t0");
  // Both topics have an item named WT: each client hears its own indicator only.
  Weigh(0, Frame("    100"));
  Weigh(1, Frame("    200"));
  EXPECT_EQ(first->ReadLine(5s).value_or("none"), "WT\t100");
  EXPECT_EQ(second->ReadLine(5s).value_or("none"), "WT\t200");
  Weigh(0, Frame("    300"));
  EXPECT_EQ(first->ReadLine(5s).value_or("none"), "WT\t300");
  EXPECT_EQ(second->ReadLine(300ms), std::nullopt);
}

TEST_F(DdeAdvise, OneOfTwoClientsStoppingStopsThePostingForBoth) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  auto staying = StartDde({"advise", "SCALE1", "WT"});
  ASSERT_EQ(staying->ReadLine(5s).value_or("none"), "WT\t0");
  auto leaving = StartDde({"advise", "SCALE1", "WT", "--count", "2"});
  ASSERT_EQ(leaving->ReadLine(5s).value_or("none"), "WT\t0");
  // A start posts the value to every loop on the item.
  ASSERT_EQ(staying->ReadLine(5s).value_or("none"), "WT\t0");
  Weigh(0, Frame("     10"));
  EXPECT_EQ(leaving->ReadLine(5s).value_or("none"), "WT\t10");
  EXPECT_EQ(staying->ReadLine(5s).value_or("none"), "WT\t10");
  EXPECT_EQ(leaving->Wait(5s), 0) << leaving->Errors();
  // The item's loop flag is one for all clients: the leaving one's stop ended it.
  // The stop travels on the leaving client's socket and the frame on the pty, so
  // the program may take a frame before the stop; once the stop is in, none goes.
  Weigh(0, Frame("     20"));
  while (staying->ReadLine(1s)) {
  }
  Weigh(0, Frame("     30"));
  EXPECT_EQ(staying->ReadLine(1s), std::nullopt);
  EXPECT_EQ(Dde({"request", "SCALE1", "WT"}).out, "30\n");
}

TEST_F(DdeAdvise, ClientsSeeTheProgramEndAndSaySo) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1", "SCALE2"}));
  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (const char* topic : {"SCALE1", "SCALE2", "SCALE1"}) {
    clients.push_back(StartDde({"advise", topic, "WT", "STAT"}));
    ASSERT_TRUE(clients.back()->ReadLine(5s).has_value());
  }
  EXPECT_GE(StopProgram(), 0);
  for (auto& c : clients) {
    EXPECT_EQ(c->Wait(5s), 2);
    EXPECT_NE(c->Errors().find("no program serves the DDE service \"TARVEX\""), std::string::npos)
        << c->Errors();
  }
}

TEST_F(DdeAdvise, ClientsComingAndGoingWhileTwentyIndicatorsStream) {
  std::vector<std::string> topics;
  for (int i = 1; i <= 20; ++i) topics.push_back("SCALE" + std::to_string(i));
  ASSERT_NO_FATAL_FAILURE(StartProgram(topics));
  std::vector<std::unique_ptr<tarvex::test::IndicatorSimulator>> sims;
  for (int i = 0; i < 20; ++i) {
    sims.push_back(std::make_unique<tarvex::test::IndicatorSimulator>(program_.pty(i).master()));
    std::vector<std::string> frames;
    for (int w = 0; w < 10; ++w) frames.push_back(tarvex::test::WeightFrame({}, 100 * w + i));
    sims.back()->Start(frames, 50, 0);
  }
  ASSERT_EQ(Dde({"request", "SCALE20", "STAT"}).code, 0);
  const size_t before = tarvex::test::OpenDescriptors(program_.process()->pid());

  std::mt19937 random(20261212);
  // The first item changes with every frame, so each client's count is reached.
  const char* changing[] = {"WT", "STR"};
  const char* items[] = {"WT", "STR", "STAT", "MO", "UNITS"};
  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (int n = 0; n < 50; ++n) {
    const std::string topic = topics[random() % topics.size()];
    const std::string count = std::to_string(1 + random() % 20);
    clients.push_back(
        StartDde({"advise", topic, changing[random() % 2], items[random() % 5], "--count", count}));
    // Some leave without a word, in the middle of their loops.
    if (random() % 4 == 0) {
      clients.back()->ReadLine(1s);
      clients.back()->Signal(SIGKILL);
    }
    if (random() % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
  }
  // A client that reached its count stopped its loop, and with it the item's
  // posting for every client: those still waiting are ended now.
  tarvex::test::WaitUntil(
      [&] {
        for (auto& c : clients) {
          if (c->Wait(0ms) < 0) return false;
        }
        return true;
      },
      3s);
  for (auto& c : clients) {
    if (c->Wait(0ms) < 0) c->Signal(SIGTERM);
    const int code = c->Wait(5s);
    EXPECT_TRUE(code == 0 || code == 128 + SIGTERM || code == 128 + SIGKILL)
        << "exit " << code << ": " << c->Errors();
  }
  clients.clear();
  // Responsive throughout, and every conversation is gone with its client.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Dde({"request", "SCALE7", "STAT"}).code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(tarvex::test::WaitUntil(
      [&] { return tarvex::test::OpenDescriptors(program_.process()->pid()) <= before; }, 5s))
      << tarvex::test::OpenDescriptors(program_.process()->pid()) << " descriptors, " << before
      << " before";
  for (auto& s : sims) s->Stop();
}

}  // namespace
