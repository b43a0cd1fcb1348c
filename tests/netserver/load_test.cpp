// Many clients, clients that never read, and clients that send garbage: the
// server stays responsive and every reading client keeps its lines.
#include <chrono>
#include <random>
#include <string>

#include "netserver/server_state.h"
#include "server_fixture.h"

namespace {

using namespace std::string_literals;
using tarvex::test::ServerTest;
using tarvex::test::TcpClient;
using Clock = std::chrono::steady_clock;

using LoadTest = ServerTest;

std::string Line(int i) {
  std::string line = "  " + std::to_string(i) + ",";
  line.resize(96, '.');
  return line + "\r\n";
}

TEST_F(LoadTest, FiveHundredClientsEachGetTheHistoryAndEveryLine) {
  Start();
  BroadcastLine(Line(0), TRUE);
  std::vector<std::unique_ptr<TcpClient>> clients;
  for (int i = 0; i < 500; ++i) clients.push_back(std::make_unique<TcpClient>(port_));
  ASSERT_TRUE(RunUntil([] { return Clients() == 500; }));
  for (int i = 1; i <= 20; ++i) BroadcastLine(Line(i), TRUE);
  std::string expected;
  for (int i = 0; i <= 20; ++i) expected += Line(i);
  std::vector<TcpClient*> all;
  for (auto& c : clients) all.push_back(c.get());
  EXPECT_TRUE(RunUntil(
      [&] {
        for (TcpClient* c : all)
          if (c->received().size() < expected.size()) return false;
        return true;
      },
      all));
  for (auto& c : clients) ASSERT_EQ(c->received(), expected);
  clients.clear();
  EXPECT_TRUE(RunUntil([] { return Clients() == 0; }));
}

TEST_F(LoadTest, ClientsThatNeverReadHoldUpNeitherTheCallerNorTheOthers) {
  Start();
  std::vector<std::unique_ptr<TcpClient>> sleepers;
  for (int i = 0; i < 10; ++i) {
    sleepers.push_back(Connect(4096));
    sleepers.back()->set_reading(false);
  }
  auto reader = Connect();
  // 40 000 lines of 100 bytes: far more than the sleepers' sockets hold.
  std::string expected;
  auto slowest = Clock::duration::zero();
  for (int i = 0; i < 40000; ++i) {
    auto before = Clock::now();
    BroadcastLine(Line(i), TRUE);
    slowest = std::max(slowest, Clock::now() - before);
    expected += Line(i);
    if (i % 200 == 199) {
      ASSERT_TRUE(
          RunUntil([&] { return reader->received().size() == expected.size(); }, {reader.get()}));
    }
  }
  EXPECT_EQ(reader->received(), expected);
  EXPECT_LT(slowest, std::chrono::milliseconds(100));
  EXPECT_EQ(Clients(), 11u);
}

TEST_F(LoadTest, GarbageEndlessLinesAndEscStormsLeaveTheOthersTheirLines) {
  Start();
  std::mt19937 random(15);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  auto noisy = Connect();
  noisy->set_reading(false);
  auto endless = Connect();
  auto esc = Connect();
  auto reader = Connect();
  noisy->Send(noise);
  endless->Send(std::string(1 << 20, 'x'));
  esc->Send(std::string(1 << 20, '\x1b'));
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    BroadcastLine(Line(i), TRUE);
    expected += Line(i);
    ASSERT_TRUE(RunUntil([&] { return reader->received().size() >= expected.size(); },
                         {reader.get(), noisy.get(), endless.get(), esc.get()}));
  }
  ASSERT_TRUE(RunUntil([&] { return noisy->all_sent() && endless->all_sent() && esc->all_sent(); },
                       {reader.get(), noisy.get(), endless.get(), esc.get()}));
  EXPECT_EQ(reader->Take(), expected);
  // The line without an end was cut, not grown with every byte.
  EXPECT_LE(ClientLine.GetLength(), kMaxClientLine);
  // Once the garbage stops, requests are answered again.
  reader->Send(
      "\x1b"
      "D\r");
  EXPECT_EQ(Receive(*reader, 7), "\n    \r\0"s);
  EXPECT_EQ(Clients(), 4u);
}

}  // namespace
