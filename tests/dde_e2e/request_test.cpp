// Requests from tarvex-dde to the running program, in text and XlTable: the
// values and blocks another program on the machine receives.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/dde/dde_wire.h"
#include "program_fixture.h"
#include "support/wait_until.h"

namespace {

using tarvex::test::DdeProgram;
using tarvex::test::Frame;
using namespace std::chrono_literals;

class DdeRequest : public DdeProgram {};

TEST_F(DdeRequest, ValuesInTextAndXlTable) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  Weigh(0, Frame("   12.5"));
  ASSERT_TRUE(tarvex::test::WaitUntil(
      [&] {
        return Dde({"request", "SCALE1", "WT"}).out == "12.5\n";
      },
      5s));
  struct Case {
    const char* item;
    bool xltable;
    const char* out;
  };
  const Case cases[] = {
      {"WT", true, "10 00 04 00 01 00 01 00 01 00 08 00 00 00 00 00 00 00 29 40\n"},
      {"OC", true, "10 00 04 00 01 00 01 00 03 00 02 00 00 00\n"},
      {"STAT", false, "  \n"},
      {"units", false, "2\n"},
      {"INFO", false, "Tarvex Server Ver 2.30.1 Compiled: May 24 2017 09:31:39\n"},
      {"INFO", true,
       "10 00 04 00 01 00 01 00 02 00 38 00 37 54 61 72 76 65 78 20 53 65 72 76 65 72 20 56 65 "
       "72 20 32 2e 33 30 2e 31 20 43 6f 6d 70 69 6c 65 64 3a 20 4d 61 79 20 32 34 20 32 30 31 "
       "37 20 30 39 3a 33 31 3a 33 39\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"request", "SCALE1", c.item};
    if (c.xltable) args.push_back("--xltable");
    auto run = Dde(args);
    EXPECT_EQ(run.code, 0) << c.item << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.item << (c.xltable ? " as XlTable" : " as text");
  }
}

TEST_F(DdeRequest, RefusalsAndAMissingServerHaveTheirOwnExitStatus) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // Before the program runs nobody serves the name.
  auto none = Dde({"request", "SCALE1", "WT"});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("no program serves the DDE service \"TARVEX\""), std::string::npos)
      << none.err;

  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  const Case cases[] = {
      {"a topic no open indicator has", {"request", "SCALE9", "WT"}, 1, "refused the topic"},
      {"an unknown item", {"request", "SCALE1", "NOPE"}, 1, "refused the request for item"},
      {"another service name",
       {"--service", "OTHER", "request", "SCALE1", "WT"},
       2,
       "no program serves the DDE service \"OTHER\""},
      {"topic and item in any case", {"request", "scale1", "stat"}, 0, ""},
  };
  for (const Case& c : cases) {
    auto run = Dde(c.args);
    EXPECT_EQ(run.code, c.code) << c.label << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.label << ": " << run.err;
  }
}

// Conversations opened on the service's socket with a connect to `topic`,
// until the service closes one without an answer; closed when it goes.
class HeldConversations {
 public:
  ~HeldConversations() {
    for (int fd : fds_) ::close(fd);
  }
  // True once one was turned away; false when none was within `most`.
  bool FillUp(const std::filesystem::path& socket, const std::string& topic, int most) {
    std::vector<char> connect;
    if (!dde_wire::Encode({dde_wire::Kind::Connect, "TARVEX", topic, 0, {}}, connect)) return false;
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::strncpy(to.sun_path, socket.c_str(), sizeof to.sun_path - 1);
    for (int i = 0; i < most; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      fds_.push_back(fd);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return false;
      // Closed before the connect went out, or answered with the end: turned away.
      if (::send(fd, connect.data(), connect.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(connect.size()))
        return errno == EPIPE || errno == ECONNRESET;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) return false;
      char byte = 0;
      if (::recv(fd, &byte, 1, 0) <= 0) return true;
    }
    return false;
  }

 private:
  std::vector<int> fds_;
};

// A service that holds as many conversations as it takes closes one more at
// once, without an answer: tarvex-dde says so, not that the topic was refused.
TEST_F(DdeRequest, AServiceThatHoldsAllItTakesIsSaidToBeFull) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  HeldConversations held;
  ASSERT_TRUE(held.FillUp(program_.SocketPath(), "SCALE1", 1000));
  auto run = Dde({"request", "SCALE1", "WT"});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_NE(run.err.find("tarvex-dde: \"TARVEX\" turned the conversation away: it holds as "
                         "many conversations as it takes"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("refused"), std::string::npos) << run.err;
}

TEST_F(DdeRequest, WrongArgumentsAreNamedAndNeverSent) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  const std::string long_name(256, 'N');
  const std::string longest_text(65534, 'x');
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"no command", {}, 64, "no command given"},
      {"a misspelt command", {"reqest", "SCALE1", "WT"}, 64, "unknown command \"reqest\""},
      {"an unknown option",
       {"request", "SCALE1", "WT", "--xltabel"},
       64,
       "unknown option \"--xltabel\""},
      {"no item", {"request", "SCALE1"}, 64, "request needs TOPIC and ITEM"},
      {"no item to advise", {"advise", "SCALE1"}, 64, "advise needs TOPIC and at least one ITEM"},
      {"one item too many",
       {"request", "SCALE1", "WT", "STAT"},
       64,
       "unexpected argument \"STAT\""},
      {"a count that is no number",
       {"advise", "SCALE1", "WT", "--count", "ten"},
       64,
       "--count takes a whole number above 0, not \"ten\""},
      {"a count without advise",
       {"request", "SCALE1", "WT", "--count", "2"},
       64,
       "--count goes with advise only"},
      {"a service without its name",
       {"request", "SCALE1", "WT", "--service"},
       64,
       "--service needs a value"},
      {"a service name that cannot name a socket",
       {"--service", "a/b", "request", "SCALE1", "WT"},
       64,
       "the service name \"a/b\" cannot name a socket"},
      {"an empty item", {"request", "SCALE1", ""}, 64, "the item name is empty"},
      {"an empty item to advise", {"advise", "SCALE1", "WT", ""}, 64, "the item name is empty"},
      {"an empty topic", {"request", "", "WT"}, 64, "the topic is empty"},
      {"an item name too long",
       {"request", "SCALE1", long_name},
       64,
       "has 256 bytes; a DDE name has at most 255"},
      {"an execute text too long",
       {"execute", "SCALE1", longest_text + "x"},
       64,
       "the execute text has 65535 bytes; at most 65534 go in one execute"},
      // At the limits the program answers.
      {"the longest item name",
       {"request", "SCALE1", long_name.substr(1)},
       1,
       "refused the request for item"},
      {"the longest execute text", {"execute", "SCALE1", longest_text}, 0, ""},
  };
  for (const Case& c : cases) {
    auto run = Dde(c.args);
    EXPECT_EQ(run.code, c.code) << c.label << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.label << ": " << run.err;
    EXPECT_EQ(run.err.find("no program serves"), std::string::npos) << c.label;
    EXPECT_EQ(run.err.find("did not answer"), std::string::npos) << c.label;
  }
  EXPECT_EQ(Dde({"request", "SCALE1", "STAT"}).out, "  \n") << "the program still serves";
}

// Without a runtime folder the program's sockets live in the user's state
// folder, and tarvex-dde finds them there.
TEST_F(DdeRequest, WithoutARuntimeFolderTarvexDdeFindsTheProgramInTheStateFolder) {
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
