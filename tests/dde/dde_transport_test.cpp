// The DDE service as other processes meet it, with the server in this test's
// event loop: raw sockets that send what a broken or hostile client would, and
// tarvex-dde for the well-behaved one. A bad connection is dropped and logged
// without disturbing the others; one name has one server.
#include "platform/dde/dde_transport.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/doclist.h"
#include "app/mainfrm.h"
#include "platform/dde/dde_wire.h"
#include "support/at_scope_end.h"
#include "support/child_process.h"
#include "support/dde_topic.h"
#include "support/document_harness.h"
#include "support/file_text.h"
#include "support/manual_clock.h"
#include "support/no_free_descriptor.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex::test::ChildProcess;
using tarvex::test::CountOf;
using tarvex::test::DocumentHarness;
using tarvex::test::NoFreeDescriptor;

std::string Name(const std::string& s) {
  return std::string(1, static_cast<char>(s.size())) + s;
}
std::string Msg(const std::string& body) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + body;
}
const std::string Connect = Msg("\x01" + Name("TARVEX") + Name("SCALE1"));

// A client written by hand: bytes out, bytes in, never blocking the loop.
class RawClient {
 public:
  explicit RawClient(const fs::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  void ShutWrite() { ::shutdown(fd_, SHUT_WR); }
  // TRUE once the server has read all that was sent: until then the kernel
  // counts the bytes against this side.
  bool AllRead() const {
    int unread = -1;
    return ::ioctl(fd_, SIOCOUTQ, &unread) == 0 && unread == 0;
  }
  // Reads what came; TRUE once the server closed the connection.
  bool Closed() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        in_.append(buf, static_cast<size_t>(n));
        continue;
      }
      return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
  }
  // The next whole message's body, or empty.
  std::string NextBody() {
    Closed();
    if (in_.size() < 4) return {};
    size_t n = static_cast<unsigned char>(in_[0]) | static_cast<unsigned char>(in_[1]) << 8;
    if (in_.size() < 4 + n) return {};
    std::string body = in_.substr(4, n);
    in_.erase(0, 4 + n);
    return body;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string in_;
};

std::chrono::microseconds ThreadCpuTime() {
  rusage use{};
  ::getrusage(RUSAGE_THREAD, &use);
  return std::chrono::seconds(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         std::chrono::microseconds(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

class DdeTransport : public testing::Test {
 protected:
  void SetUp() override {
    env_.Set("XDG_RUNTIME_DIR", runtime_.path().string());
    harness_ = std::make_unique<DocumentHarness>();
    ASSERT_EQ(DdeInitializeA(&DdeInst, &DdeCallback, CBF_FAIL_POKES, 0), DMLERR_NO_ERROR);
    DdeServiceHsz = DdeCreateStringHandleA(DdeInst, "TARVEX", CP_WINANSI);
    XlTableFormat = RegisterClipboardFormatA("XlTable");
    ASSERT_TRUE(DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_REGISTER));
  }
  void TearDown() override {
    if (open_) RemoveDocFromList(&harness_->doc);
    DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
    DdeUninitialize(DdeInst);
    DdeInst = 0;
    DdeServiceHsz = nullptr;
    harness_.reset();
  }
  // The harness's document becomes topic SCALE1.
  void OpenTopic() {
    CTessmarkDoc& doc = harness_->doc;
    tarvex::test::MakeDdeTopic(doc, "SCALE1", true);
    open_ = true;
  }
  fs::path Socket() const {
    return runtime_ / ("tarvex-dde-" + std::to_string(getuid())) / "tarvex.sock";
  }
  bool Run(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    return harness_->loop.RunUntil(done, limit);
  }
  // Sends the connect and waits for its reply.
  void Converse(RawClient& client) {
    ASSERT_TRUE(client.Send(Connect));
    ASSERT_TRUE(Run([&] { return !client.NextBody().empty(); }));
  }
  // tarvex-dde run to its end while the loop serves it.
  int RunDde(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{std::string(TARVEX_BINARY_DIR) + "/tarvex-dde"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess dde(argv, {"XDG_RUNTIME_DIR=" + runtime_.path().string()});
    int code = -1;
    Run([&] { return (code = dde.Wait(0ms)) >= 0; }, 10s);
    *out = dde.RestOfOutput() + dde.Errors();
    return code;
  }

  tarvex::test::TempDir runtime_;
  tarvex::test::ScopedEnv env_;
  std::unique_ptr<DocumentHarness> harness_;
  bool open_ = false;
};

TEST_F(DdeTransport, ConnectIsRefusedUntilTheTopicsDocumentOpens) {
  std::string out;
  EXPECT_EQ(RunDde({"request", "SCALE1", "WT"}, &out), 1) << out;
  EXPECT_NE(out.find("refused the topic \"SCALE1\""), std::string::npos) << out;
  OpenTopic();
  EXPECT_EQ(RunDde({"request", "SCALE1", "WT"}, &out), 0) << out;
  EXPECT_EQ(out, "0\n");
}

TEST_F(DdeTransport, EveryTransactionGetsTheCallbacksAnswer) {
  OpenTopic();
  RawClient client(Socket());
  ASSERT_TRUE(client.Send(Connect));
  std::string reply;
  ASSERT_TRUE(Run([&] { return !(reply = client.NextBody()).empty(); }));
  const std::string done("\x81\x01", 2), refused("\x81\x00", 2);
  struct Case {
    const char* label;
    std::string message;
    std::string reply;
  };
  const Case cases[] = {
      {"request in text", Msg("\x02" + Name("WT") + Name("CF_TEXT")), done + std::string("0\0", 2)},
      {"request in XlTable", Msg("\x02" + Name("oc") + Name("xltable")),
       done + std::string("\x10\0\x04\0\x01\0\x01\0\x03\0\x02\0\0\0", 14)},
      {"request for an unknown item", Msg("\x02" + Name("NOPE") + Name("CF_TEXT")), refused},
      {"advise start on an unknown item", Msg("\x03" + Name("NOPE") + Name("CF_TEXT")), refused},
      {"advise stop on an unknown item", Msg("\x04" + Name("NOPE") + Name("CF_TEXT")), refused},
      {"advise stop without a loop", Msg("\x04" + Name("WT") + Name("CF_TEXT")), refused},
      {"execute, read and ignored", Msg("\x05[ZERO]" + std::string(40, 'x')), done},
      {"request in text named in any case", Msg("\x02" + Name("WT") + Name("cf_Text")),
       done + std::string("0\0", 2)},
      {"request in a format nobody registered", Msg("\x02" + Name("WT") + Name("CF_BITMAP")),
       refused},
      {"request in a format it does not serve", Msg("\x02" + Name("WT") + Name("CSV")), refused},
      {"advise start in a format nobody registered", Msg("\x03" + Name("WT") + Name("CF_BITMAP")),
       refused},
      {"advise start in a format it does not serve", Msg("\x03" + Name("WT") + Name("CSV")),
       refused},
      {"advise stop in a format nobody registered", Msg("\x04" + Name("WT") + Name("CF_BITMAP")),
       refused},
      {"the conversation goes on", Msg("\x02" + Name("STAT") + Name("CF_TEXT")),
       done + std::string("  \0", 3)},
  };
  // A format this process knows by name, though the documents do not serve it.
  RegisterClipboardFormatA("CSV");
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    ASSERT_TRUE(client.Send(c.message));
    ASSERT_TRUE(Run([&] { return !(reply = client.NextBody()).empty(); })) << c.label;
    EXPECT_EQ(reply, c.reply) << c.label;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "refusals are not logged";
}

TEST_F(DdeTransport, TheFolderAndSocketAreTheUsersAlone) {
  EXPECT_EQ(fs::status(Socket().parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_EQ(fs::status(Socket()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

struct BadCase {
  const char* name;
  std::string bytes;  // after a good connect unless `before_connect`
  bool before_connect;
  bool close_after;  // the client ends its side after sending
  const char* logged;
};

class DdeTransportBadInput : public DdeTransport, public testing::WithParamInterface<BadCase> {};

TEST_P(DdeTransportBadInput, DropsThatConnectionOnlyAndSaysWhy) {
  OpenTopic();
  RawClient good(Socket()), bad(Socket());
  ASSERT_TRUE(good.connected() && bad.connected());
  ASSERT_TRUE(good.Send(Connect));
  std::string reply;
  ASSERT_TRUE(Run([&] { return !(reply = good.NextBody()).empty(); }));
  EXPECT_EQ(reply, std::string("\x81\x01", 2));

  testing::internal::CaptureStderr();
  const BadCase& c = GetParam();
  ASSERT_TRUE(bad.Send((c.before_connect ? "" : Connect) + c.bytes));
  if (c.close_after) bad.ShutWrite();
  const bool dropped = Run([&] { return bad.Closed(); });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dropped) << c.name;
  EXPECT_NE(log.find(std::string("conversation dropped: ") + c.logged), std::string::npos) << log;

  ASSERT_TRUE(good.Send(Msg("\x02" + Name("STAT") + Name("CF_TEXT"))));
  ASSERT_TRUE(Run([&] { return !(reply = good.NextBody()).empty(); }));
  EXPECT_EQ(reply, std::string("\x81\x01  \0", 5)) << "the other conversation still answers";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DdeTransportBadInput,
    testing::Values(BadCase{"TooLong", std::string("\x01\x00\x01\x00\x02", 5), false, false,
                            "message longer than 64 KiB"},
                    BadCase{"Truncated", std::string("\x10\x00\x00\x00\x02\x02WT", 8), false, true,
                            "truncated message"},
                    BadCase{"UnknownKind", Msg("\x7F"), false, false, "unknown message kind"},
                    BadCase{"NameRunsPastTheBody", Msg("\x02\x09WT"), false, false,
                            "truncated name"},
                    BadCase{"EmptyBody", std::string(4, '\0'), false, false, "empty message"},
                    BadCase{"ServersKind", Msg(std::string("\x81\x01", 2)), false, false,
                            "a message that only a server sends"},
                    BadCase{"RequestBeforeConnect", Msg("\x02" + Name("WT") + Name("CF_TEXT")),
                            true, false, "a transaction before the connect"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DdeTransport, AFloodOfBadClientsWritesAFewLinesNotOneEach) {
  OpenTopic();
  RawClient good(Socket());
  ASSERT_NO_FATAL_FAILURE(Converse(good));
  std::string reply;

  // 200 local clients that send garbage, in waves the listener's queue holds.
  testing::internal::CaptureStderr();
  for (int wave = 0; wave < 10; ++wave) {
    std::vector<std::unique_ptr<RawClient>> bad;
    for (int i = 0; i < 20; ++i) {
      bad.push_back(std::make_unique<RawClient>(Socket()));
      ASSERT_TRUE(bad.back()->connected() && bad.back()->Send(Connect + Msg("\x7F"))) << i;
    }
    ASSERT_TRUE(Run([&] {
      for (auto& b : bad)
        if (!b->Closed()) return false;
      return true;
    })) << "wave "
        << wave;
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // A few one by one; the rest are summed up once a minute.
  const std::size_t lines = CountOf(log, "\n");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 5u) << log.substr(0, 800);
  EXPECT_EQ(CountOf(log, "DDE service TARVEX: conversation dropped: unknown message kind\n"), lines)
      << log.substr(0, 800);

  ASSERT_TRUE(good.Send(Msg("\x02" + Name("STAT") + Name("CF_TEXT"))));
  ASSERT_TRUE(Run([&] { return !(reply = good.NextBody()).empty(); }));
  EXPECT_EQ(reply, std::string("\x81\x01  \0", 5)) << "the other conversation still answers";
}

TEST_F(DdeTransport, AClientThatNeverReadsIsDroppedBeforeItHoldsMuch) {
  OpenTopic();
  RawClient idle(Socket());
  ASSERT_TRUE(idle.Send(Connect + Msg("\x03" + Name("INFO") + Name("XlTable"))));
  ASSERT_TRUE(Run([&] { return harness_->doc.Items[ItemINFO]->AdviseActive != 0; }));
  testing::internal::CaptureStderr();
  // Each advise is a 68-byte block; the socket's own buffer fills first, then
  // the queue up to its limit.
  int posted = 0;
  bool dropped = false;
  for (; posted < 100000 && !dropped; ++posted) {
    harness_->doc.PostItemAdvise(harness_->doc.Items[ItemINFO]);
    if (posted % 256 == 0) {
      harness_->loop.RunFor(0ms);
      dropped = testing::internal::GetCapturedStderr().find("does not read") != std::string::npos;
      if (!dropped) testing::internal::CaptureStderr();
    }
  }
  if (!dropped) testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dropped) << "after " << posted << " advises";
  std::string out;
  EXPECT_EQ(RunDde({"request", "SCALE1", "STAT"}, &out), 0) << "the program still serves: " << out;
}

TEST_F(DdeTransport, WithNoDescriptorLeftTheListenerRestsThenServesTheWaitingClients) {
  OpenTopic();
  // One client served before (which also lets a sanitizer learn the types it
  // checks: it needs descriptors of its own to look at memory it does not know).
  RawClient served(Socket());
  std::string reply;
  ASSERT_TRUE(served.Send(Connect));
  ASSERT_TRUE(Run([&] { return !(reply = served.NextBody()).empty(); }));
  // Clients queued on the listener before the descriptors run out.
  std::vector<std::unique_ptr<RawClient>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::make_unique<RawClient>(Socket()));
    ASSERT_TRUE(waiting.back()->connected() && waiting.back()->Send(Connect));
  }
  testing::internal::CaptureStderr();
  std::chrono::microseconds busy{};
  {
    NoFreeDescriptor exhausted;
    const auto before = ThreadCpuTime();
    harness_->loop.RunFor(300ms);
    busy = ThreadCpuTime() - before;
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountOf(log, "cannot accept a conversation: Too many open files"), 1u)
      << log.substr(0, 400);
  EXPECT_LT(busy, 100ms) << "the loop kept trying to accept";
  // Once descriptors are free again the listener takes up its queue by itself.
  for (auto& client : waiting) {
    ASSERT_TRUE(Run([&] { return !(reply = client->NextBody()).empty(); }, 3s));
    EXPECT_EQ(reply, std::string("\x81\x01", 2));
  }
  ASSERT_TRUE(served.Send(Msg("\x02" + Name("STAT") + Name("CF_TEXT"))));
  ASSERT_TRUE(Run([&] { return !(reply = served.NextBody()).empty(); }));
  EXPECT_EQ(reply, std::string("\x81\x01  \0", 5)) << "the first conversation went on";
}

TEST_F(DdeTransport, ConversationsPastTheCapAreClosedAtOnceAndLoggedOnce) {
  OpenTopic();
  std::vector<std::unique_ptr<RawClient>> served;
  std::string reply;
  for (std::size_t i = 0; i < dde_transport::kMaxConversations; ++i) {
    served.push_back(std::make_unique<RawClient>(Socket()));
    ASSERT_TRUE(served.back()->Send(Connect));
    ASSERT_TRUE(Run([&] { return !(reply = served.back()->NextBody()).empty(); })) << i;
  }
  testing::internal::CaptureStderr();
  std::vector<std::unique_ptr<RawClient>> refused;
  for (int i = 0; i < 20; ++i) {
    refused.push_back(std::make_unique<RawClient>(Socket()));
    ASSERT_TRUE(refused.back()->connected());
    refused.back()->Send(Connect);
    ASSERT_TRUE(Run([&] { return refused.back()->Closed(); })) << i;
    EXPECT_EQ(refused.back()->NextBody(), "") << "closed without an answer";
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountOf(log, "refused"), 1u) << log.substr(0, 400);
  EXPECT_NE(log.find(std::to_string(dde_transport::kMaxConversations) + " are open"),
            std::string::npos)
      << log;

  // One leaves, and once the server has closed its side the next is served.
  served.back()->ShutWrite();
  ASSERT_TRUE(Run([&] { return served.back()->Closed(); }));
  served.pop_back();
  RawClient next(Socket());
  ASSERT_TRUE(next.Send(Connect));
  ASSERT_TRUE(Run([&] { return !(reply = next.NextBody()).empty(); }));
  EXPECT_EQ(reply, std::string("\x81\x01", 2));
}

// Under a small open-file limit the program lowers the cap at start.
TEST_F(DdeTransport, ALoweredCapTurnsAwayTheConversationPastIt) {
  OpenTopic();
  constexpr std::size_t kLowered = 3;
  dde_transport::SetMaxConversations(kLowered);
  tarvex::test::AtScopeEnd restore(
      [] { dde_transport::SetMaxConversations(dde_transport::kMaxConversations); });
  std::vector<std::unique_ptr<RawClient>> served;
  for (std::size_t i = 0; i < kLowered; ++i) {
    served.push_back(std::make_unique<RawClient>(Socket()));
    ASSERT_NO_FATAL_FAILURE(Converse(*served.back())) << i;
  }
  testing::internal::CaptureStderr();
  RawClient refused(Socket());
  refused.Send(Connect);
  const bool closed = Run([&] { return refused.Closed(); });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(closed);
  EXPECT_EQ(refused.NextBody(), "") << "closed without an answer";
  EXPECT_NE(log.find("3 are open, the most it holds at once"), std::string::npos) << log;
}

// The server on a clock the test moves: its time-outs fall due at once, and
// only through the timer the server armed for them.
class DdeTransportOnAClock : public DdeTransport {
 protected:
  void SetUp() override {
    dde_transport::SetServerClock(&clock_);
    DdeTransport::SetUp();
  }
  void TearDown() override {
    DdeTransport::TearDown();
    dde_transport::SetServerClock(nullptr);
  }
  // Moves the clock on and lets the server do what fell due.
  void Advance(std::chrono::steady_clock::duration by) {
    clock_.Advance(by);
    ASSERT_TRUE(Run([&] { return clock_.Settled(); }));
  }
  // The server has read all the client sent, and a time-out runs.
  bool ReadAndTimed(const RawClient& client) {
    return Run([&] {
      return client.AllRead() && clock_.NextDue() != tarvex::test::ManualClock::time_point::max();
    });
  }

  tarvex::test::ManualClock clock_;
};

// A request declared 104 bytes long of which 5 came: its length and kind.
const std::string kHalfRequest = std::string("\x68\0\0\0", 4) + "\x02";
// The other 99 bytes: an item name and a format nobody registered.
const std::string kRestOfRequest = Name("STAT") + Name(std::string(97, 'x'));
const std::string kStatRequest = Msg("\x02" + Name("STAT") + Name("CF_TEXT"));

TEST_F(DdeTransportOnAClock, HalfSentMessagesFillingTheCapAreDroppedAfterTheTimeOut) {
  OpenTopic();
  // Clients that send part of a message and wait: some before their connect,
  // the others after it. A connect's reply shows that the server has read the
  // part that came with it, and has taken every client that came before.
  std::vector<std::unique_ptr<RawClient>> stuck;
  for (std::size_t i = 0; i < dde_transport::kMaxConversations; ++i) {
    const bool connects = i % 4 != 3;
    stuck.push_back(std::make_unique<RawClient>(Socket()));
    ASSERT_TRUE(stuck.back()->Send((connects ? Connect : "") + kHalfRequest)) << i;
    if (connects) {
      ASSERT_TRUE(Run([&] { return !stuck.back()->NextBody().empty(); })) << i;
    }
  }
  // The next is turned away: every place is taken.
  RawClient turned_away(Socket());
  ASSERT_TRUE(Run([&] { return turned_away.Closed(); }));

  testing::internal::CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Advance(dde_transport::kIncompleteMessageTimeout - 1s));
  for (auto& c : stuck) EXPECT_FALSE(c->Closed()) << "dropped before the time-out";
  ASSERT_NO_FATAL_FAILURE(Advance(1s));
  const bool all_dropped = Run([&] {
    for (auto& c : stuck)
      if (!c->Closed()) return false;
    return true;
  });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(all_dropped);
  EXPECT_NE(log.find("conversation dropped: no whole message within 10 seconds"), std::string::npos)
      << log.substr(0, 400);
  EXPECT_LE(CountOf(log, "\n"), 5u) << log.substr(0, 800);

  // Their places are free.
  std::string out;
  EXPECT_EQ(RunDde({"request", "SCALE1", "STAT"}, &out), 0) << out;
  EXPECT_EQ(out, "  \n");
}

// A connected conversation against the time-out: each step sends bytes, lets
// the server read them, and moves the server's clock on. Then the
// conversation is dropped, or it finishes what it began and is served.
struct TimeOutStep {
  std::string bytes;
  bool answered;  // the bytes end a message, so a reply shows they were read
  std::chrono::seconds later;
};

struct TimeOutCase {
  const char* name;
  std::vector<TimeOutStep> steps;
  bool dropped;
  std::string finish;  // what a conversation that stays sends before a request
};

void PrintTo(const TimeOutCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeTransportTimeOut : public DdeTransportOnAClock,
                            public testing::WithParamInterface<TimeOutCase> {};

TEST_P(DdeTransportTimeOut, OnlyAMessageLeftIncompleteTooLongDropsItsConversation) {
  OpenTopic();
  RawClient client(Socket());
  ASSERT_NO_FATAL_FAILURE(Converse(client));
  const TimeOutCase& c = GetParam();
  testing::internal::CaptureStderr();
  for (const TimeOutStep& step : c.steps) {
    ASSERT_TRUE(client.Send(step.bytes));
    if (step.answered) {
      ASSERT_TRUE(Run([&] { return !client.NextBody().empty() || client.Closed(); }));
    } else {
      ASSERT_TRUE(Run([&] { return client.AllRead(); }));
    }
    ASSERT_NO_FATAL_FAILURE(Advance(step.later));
  }
  const bool closed = client.Closed();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(closed, c.dropped);
  if (c.dropped) {
    EXPECT_NE(log.find("conversation dropped: no whole message within 10 seconds"),
              std::string::npos)
        << log;
    return;
  }
  EXPECT_EQ(log, "");
  ASSERT_TRUE(client.Send(c.finish + kStatRequest));
  ASSERT_TRUE(Run([&] { return client.NextBody() == std::string("\x81\x01  \0", 5); }))
      << "the conversation goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DdeTransportTimeOut,
    testing::Values(
        TimeOutCase{"IdleBetweenMessages", {{kStatRequest, true, 3600s}}, false, ""},
        TimeOutCase{"SlowButComplete",
                    {{kStatRequest + kHalfRequest, true, 9s}, {kRestOfRequest, true, 9s}},
                    false,
                    ""},
        TimeOutCase{
            "EachMessageHasItsOwnTime",
            {{kStatRequest + kHalfRequest, true, 9s}, {kRestOfRequest + kHalfRequest, true, 9s}},
            false,
            kRestOfRequest},
        TimeOutCase{"HalfSentForTheTimeOut", {{kStatRequest + kHalfRequest, true, 10s}}, true, ""},
        // Its time-out long past, the conversation's timer is armed anew.
        TimeOutCase{"HalfSentAfterAnIdleHour",
                    {{kStatRequest, true, 3600s}, {kHalfRequest, false, 10s}},
                    true,
                    ""},
        TimeOutCase{
            "TrickledPastTheTimeOut",
            {{kStatRequest + kHalfRequest, true, 6s}, {kRestOfRequest.substr(0, 50), false, 4s}},
            true,
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The program was busy (an office starting on its thread) while a message it
// had begun to wait for came whole: the time-out falls due before the loop
// reads again, and the message waiting in the socket is served, not dropped.
// The loop serves ready descriptors in their order, and the listener's timer,
// made with the listener, comes before its conversations: its check reads the
// message.
TEST_F(DdeTransportOnAClock, AMessageThatCameWholeWhileTheProgramWasBusyIsServed) {
  OpenTopic();
  struct Case {
    const char* name;
    bool connected;      // the connect went through before
    std::string before;  // read by the server before it is busy
    std::string during;  // sent while it is busy
  };
  const Case cases[] = {{"ConnectAfterTheAccept", false, "", Connect},
                        {"RestOfARequest", true, kHalfRequest, kRestOfRequest}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(Socket());
    if (c.connected) {
      ASSERT_NO_FATAL_FAILURE(Converse(client));
    }
    ASSERT_TRUE(client.Send(c.before));
    ASSERT_TRUE(ReadAndTimed(client));
    testing::internal::CaptureStderr();
    clock_.Advance(dde_transport::kIncompleteMessageTimeout + 1s);
    ASSERT_TRUE(client.Send(c.during));
    std::string reply;
    Run([&] { return !(reply = client.NextBody()).empty() || client.Closed(); });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply.substr(0, 1), "\x81") << log;
    EXPECT_FALSE(client.Closed());
    EXPECT_EQ(log.find("conversation dropped"), std::string::npos) << log;
  }
}

// A callback that withdraws the service while it answers a request, as a box's
// loop inside the program's callback can by closing the main window.
HDDEDATA WithdrawingCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(TRUE);
  if (type == XTYP_REQUEST) DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
  return nullptr;
}

// The time-out's check reads messages that came whole while the program was
// busy, in two conversations past their time-out; answering the first
// withdraws the service, and with it the listener whose check is running,
// which still goes on to the second.
TEST_F(DdeTransportOnAClock, AServiceWithdrawnByARequestTheTimeOutCheckReadsEndsCleanly) {
  DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
  DdeUninitialize(DdeInst);
  DdeInst = 0;
  ASSERT_EQ(DdeInitializeA(&DdeInst, &WithdrawingCallback, CBF_FAIL_POKES, 0), DMLERR_NO_ERROR);
  DdeServiceHsz = DdeCreateStringHandleA(DdeInst, "TARVEX", CP_WINANSI);
  ASSERT_TRUE(DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_REGISTER));
  RawClient first(Socket()), second(Socket());
  const std::vector<RawClient*> clients{&first, &second};
  for (RawClient* client : clients) {
    ASSERT_NO_FATAL_FAILURE(Converse(*client));
    ASSERT_TRUE(client->Send(kStatRequest.substr(0, 5)));
    ASSERT_TRUE(ReadAndTimed(*client));
  }
  clock_.Advance(dde_transport::kIncompleteMessageTimeout + 1s);
  for (RawClient* client : clients) ASSERT_TRUE(client->Send(kStatRequest.substr(5)));
  ASSERT_TRUE(Run([&] { return !fs::exists(Socket()); })) << "a request withdrew the service";
  for (RawClient* client : clients) {
    std::string reply;
    ASSERT_TRUE(Run([&] { return !(reply = client->NextBody()).empty(); }));
    EXPECT_EQ(reply.substr(0, 1), "\x81") << "each request was answered";
  }
  harness_->loop.RunFor(20ms);
}

// A service that takes the conversation on the socket and then never answers:
// not even the connect (a hung program), or the first transaction after it.
// A hung program also stops accepting, and its queue of waiting connections
// fills up with those of the clients that gave up on it.
enum class Silence { AfterConnect, AtConnect, NotAccepting };

struct SilentCase {
  const char* name;
  Silence silence;
  const char* said;
};

void PrintTo(const SilentCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeTransportSilent : public DdeTransport, public testing::WithParamInterface<SilentCase> {};

TEST_P(DdeTransportSilent, AServerThatDoesNotAnswerEndsTarvexDdeWithItsOwnStatus) {
  const SilentCase& c = GetParam();
  const fs::path path = Socket().parent_path() / "silent.sock";
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 0), 0);  // room for one waiting connection
  std::unique_ptr<RawClient> waiting;
  std::thread server;
  if (c.silence == Silence::NotAccepting) {
    waiting = std::make_unique<RawClient>(path);
    ASSERT_TRUE(waiting->connected());
  } else {
    server = std::thread([listener, answers = c.silence == Silence::AfterConnect] {
      int fd = ::accept(listener, nullptr, nullptr);
      const std::string accepted = Msg(std::string("\x81\x01", 2));
      char buf[4096];
      for (bool answered = !answers; ::read(fd, buf, sizeof buf) > 0; answered = true) {
        if (!answered) ::send(fd, accepted.data(), accepted.size(), MSG_NOSIGNAL);
      }
      ::close(fd);
    });
  }
  std::string out;
  EXPECT_EQ(RunDde({"--service", "SILENT", "request", "SCALE1", "WT"}, &out), 3) << out;
  EXPECT_NE(out.find(std::string("\"SILENT\" did not answer ") + c.said + " within 5 seconds"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;
  EXPECT_EQ(out.find("no program serves"), std::string::npos) << out;
  ::shutdown(listener, SHUT_RDWR);  // ends a wait for a client that never came
  if (server.joinable()) server.join();
  ::close(listener);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DdeTransportSilent,
    testing::Values(SilentCase{"Transaction", Silence::AfterConnect, "the request for item \"WT\""},
                    SilentCase{"Connect", Silence::AtConnect, "the connect to topic \"SCALE1\""},
                    SilentCase{"FullQueue", Silence::NotAccepting,
                               "the connect to topic \"SCALE1\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DdeTransport, ASecondServerOfTheNameIsRefusedAndTheFirstKeepsIt) {
  OpenTopic();
  DWORD other = 0;
  ASSERT_EQ(DdeInitializeA(&other, &DdeCallback, 0, 0), DMLERR_NO_ERROR);
  HSZ name = DdeCreateStringHandleA(other, "tarvex", CP_WINANSI);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DdeNameService(other, name, nullptr, DNS_REGISTER));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("another program serves it already"),
            std::string::npos);
  EXPECT_EQ(DdeGetLastError(other), DMLERR_SYS_ERROR);
  EXPECT_FALSE(DdeIsServiceRegistered(other, name));
  DdeUninitialize(other);
  std::string out;
  EXPECT_EQ(RunDde({"request", "SCALE1", "STAT"}, &out), 0) << out;
  EXPECT_EQ(out, "  \n");
}

TEST_F(DdeTransport, ASocketLeftByAKilledProgramIsReplaced) {
  OpenTopic();
  DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
  ASSERT_FALSE(fs::exists(Socket()));
  // What a killed server leaves: the socket file, with nobody listening, and no lock held.
  int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, Socket().c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(dead);
  std::string out;
  EXPECT_EQ(RunDde({"request", "SCALE1", "WT"}, &out), 2) << out;
  ASSERT_TRUE(DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_REGISTER));
  EXPECT_EQ(RunDde({"request", "SCALE1", "WT"}, &out), 0) << out;
}

}  // namespace
