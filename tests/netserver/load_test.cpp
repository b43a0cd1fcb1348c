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

// A client line of `size` bytes (with its CR LF) that carries its number.
std::string Line(int i, size_t size = 100) {
  std::string line = "  " + std::to_string(i) + ",";
  line.resize(size - 2, '.');
  return line + "\r\n";
}

TEST_F(LoadTest, FiveHundredClientsTheMostAtOnceGetTheHistoryAndEveryLine) {
  Start();
  BroadcastLine(Line(0), TRUE);
  std::vector<std::unique_ptr<TcpClient>> clients;
  // The first ones each from a host of its own; the later ones from those
  // hosts again, each holding as many places as any other, so only the cap
  // turns them away.
  for (int i = 0; i < 500; ++i) {
    clients.push_back(
        std::make_unique<TcpClient>(port_, 0, tarvex::test::LoopbackHost(i % kMaxClients)));
  }
  std::vector<TcpClient*> all;
  for (auto& c : clients) all.push_back(c.get());
  // The first ones are served; every later one is closed at once, unserved.
  const auto served = clients.begin() + kMaxClients;
  ASSERT_TRUE(RunUntil(
      [&] {
        return tarvex::test::ClosedCount(clients, kMaxClients) == clients.size() - kMaxClients &&
               Clients() == kMaxClients;
      },
      all));
  for (int i = 1; i <= 20; ++i) BroadcastLine(Line(i), TRUE);
  std::string expected;
  for (int i = 0; i <= 20; ++i) expected += Line(i);
  EXPECT_TRUE(RunUntil(
      [&] {
        for (auto c = clients.begin(); c != served; ++c)
          if ((*c)->received().size() < expected.size()) return false;
        return true;
      },
      all));
  for (auto c = clients.begin(); c != served; ++c) ASSERT_EQ((*c)->received(), expected);
  for (auto c = served; c != clients.end(); ++c) ASSERT_EQ((*c)->received(), "");
  clients.clear();
  EXPECT_TRUE(RunUntil([] { return Clients() == 0; }));
}

TEST_F(LoadTest, ClientsThatNeverReadHoldUpNeitherTheCallerNorTheOthers) {
  constexpr size_t kLong = 1000;
  Start();
  std::vector<std::unique_ptr<TcpClient>> sleepers;
  for (int i = 0; i < 10; ++i) {
    sleepers.push_back(Connect(4096, tarvex::test::LoopbackHost(i)));
    sleepers.back()->set_reading(false);
  }
  auto reader = Connect();
  // 4000 lines of 1000 bytes: far more than the sleepers' sockets hold.
  std::string expected;
  auto slowest = Clock::duration::zero();
  for (int i = 0; i < 4000; ++i) {
    auto before = Clock::now();
    BroadcastLine(Line(i, kLong), TRUE);
    slowest = std::max(slowest, Clock::now() - before);
    expected += Line(i, kLong);
    if (i % 20 == 19) {
      ASSERT_TRUE(
          RunUntil([&] { return reader->received().size() == expected.size(); }, {reader.get()}));
    }
  }
  EXPECT_EQ(reader->received(), expected);
  // A send that blocked would hang here; the bound only leaves room for a busy machine.
  EXPECT_LT(slowest, std::chrono::seconds(2));
  EXPECT_EQ(Clients(), 11u);

  // Once they read again they find whole lines only, in order: the lines
  // they fell behind on are missing, never cut.
  std::vector<TcpClient*> all;
  for (auto& s : sleepers) {
    s->set_reading(true);
    all.push_back(s.get());
  }
  // Until nothing more arrives for a while.
  size_t total = 0;
  auto quiet_since = Clock::now();
  RunUntil(
      [&] {
        size_t now = 0;
        for (TcpClient* s : all) now += s->received().size();
        if (now != total) {
          total = now;
          quiet_since = Clock::now();
        }
        return Clock::now() - quiet_since > std::chrono::milliseconds(300);
      },
      all);
  for (auto& s : sleepers) {
    std::string got = s->Take();
    ASSERT_GT(got.size(), 0u);
    ASSERT_EQ(got.size() % kLong, 0u);
    int previous = -1;
    for (size_t at = 0; at < got.size(); at += kLong) {
      std::string line = got.substr(at, kLong);
      int number = std::stoi(line.substr(2));
      ASSERT_EQ(line, Line(number, kLong));
      ASSERT_GT(number, previous);
      previous = number;
    }
  }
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
  for (ClientInfo* c = GetFirstClient(); c; c = GetNextClient(c))
    EXPECT_LE(c->Line.GetLength(), kMaxClientLine);
  // Once the garbage stops, requests are answered again.
  reader->Send(
      "\x1b"
      "D\r");
  EXPECT_EQ(Receive(*reader, 7), "\n    \r\0"s);
  EXPECT_EQ(Clients(), 4u);
}

}  // namespace
