// The print-capture parser on a document with its view: the log lines in the
// window and in "log.txt", the check line, the good and bad responses sent back
// over a loopback connection, and the plug-in gate on a mismatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "indicator/comm.h"
#include "printparser_log.h"
#include "support/document_harness.h"
#include "support/loopback_server.h"
#include "support/pty_pair.h"
#include "weightparser_profile.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::DocumentHarness;
using tarvex::test::LoopbackServer;
using tarvex::test::PtyPair;
using tarvex::test::SetBytes;

// STX starts a ticket; lines end at ';', CR or LF; item 0 takes the first line
// after its STX, item 1 ("CHK") the second line.
DevProfileBlock TicketProfile(const std::string& good, const std::string& bad) {
  DevProfileBlock b = tarvex::test::DefaultProfileBlock();
  b.PrintStart[0] = 0x02;
  b.PrintStartLen = 1;
  SetBytes(b.Delimiters, b.DelimiterLen, ";\r\n");
  b.Items[0].Flag = 101;
  b.Items[0].Pos = 1;  // the first line begins with the STX
  b.Items[0].Name = "GROSS";
  b.Items[1].Flag = 102;
  b.Items[1].Name = "CHK";
  SetBytes(b.GoodResponse, b.GoodLen, good);
  SetBytes(b.BadResponse, b.BadLen, bad);
  return b;
}

// STX, the body, the body's XOR in hex (off by check_adjust), CR LF.
std::string Ticket(const std::string& body, int check_adjust = 0) {
  BYTE x = 0;
  for (char c : body) x ^= static_cast<BYTE>(c);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<BYTE>(x + check_adjust));
  // The check covers the body only: the last four bytes (digits, CR, LF) and the
  // NUL the assembler adds stay out, as does the STX.
  return "\x02" + body + digits + "\r\n";
}

class PrintParserTest : public ::testing::Test {
 protected:
  void Capture(const std::string& bytes) {
    h.doc.CaptureIdle = 0;
    const int handed =
        h.doc.QueueFrame(WM_COMM_PRINT_FRAME, reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<int>(bytes.size()));
    ASSERT_EQ(handed, static_cast<int>(bytes.size()) + 1);
    h.doc.CommReceivePrt(handed);
  }

  std::vector<std::string> LogFile() const { return log.Lines(); }

  DocumentHarness h;
  tarvex::test::AppLogFile log{h.folder.path() / "log.txt"};
};

TEST_F(PrintParserTest, ValuesAreLoggedToWindowAndFile) {
  h.doc.ProfileBlock = TicketProfile("", "");
  h.doc.ConnType = CTessmarkDoc::ConnFile;
  Capture(
      "\x02"
      "1500 lb\r\n3F\r\n");
  EXPECT_EQ(h.CountLog("GROSS: 1500 lb CHK: 3F "), 1);
  EXPECT_EQ(LogFile(), (std::vector<std::string>{"GROSS: 1500 lb CHK: 3F ",
                                                 "Info displayed in Tarvex scale window."}));
  EXPECT_EQ(h.doc.CaptureIdle, 1);
}

struct ResponseCase {
  const char* label;
  std::string good, bad;
  int check_adjust;  // 0: the ticket's check digits match
  std::string sent;  // what the indicator receives
  std::vector<std::string> log;
  const char* check_line;  // nullptr: none in the window
};

TEST_F(PrintParserTest, ResponsesGoBackOverTheConnection) {
  LoopbackServer server;
  h.doc.Settings.IPAddress = "127.0.0.1";
  h.doc.Settings.TCPPort = server.port();
  h.doc.ConnType = CTessmarkDoc::ConnTcp;
  ASSERT_TRUE(h.doc.StartCommunications());
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.doc.Connected != 0; }, 2000ms));

  const std::string body = "1500 lb;";
  BYTE x = 0;
  for (char c : body) x ^= static_cast<BYTE>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", x);
  const std::string check_ok = "Check [1500 lb;] [" + std::string(hex) + "] Received [" + hex + "]";
  char bad_hex[3];
  std::snprintf(bad_hex, sizeof bad_hex, "%02X", static_cast<BYTE>(x + 1));
  const std::string check_bad =
      "Check [1500 lb;] [" + std::string(hex) + "] Received [" + bad_hex + "]";

  const ResponseCase cases[] = {
      {"check matches: good response",
       "\x06",
       "\x15",
       0,
       "\x06",
       {"Socket sending PrtCapResponseGood"},
       check_ok.c_str()},
      {"check differs: bad response",
       "\x06",
       "\x15",
       1,
       "\x15",
       {"Socket sending PrtCapResponseBad."},
       check_bad.c_str()},
      {"empty bad response: logged, nothing sent",
       "\x06",
       "",
       1,
       "",
       {"Socket sending PrtCapResponseBad."},
       check_bad.c_str()},
      {"no good response: no check at all", "", "\x15", 1, "", {}, nullptr},
  };
  auto check_lines = [&] {
    const auto lines = h.LogLines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.rfind("Check [", 0) == 0; });
  };
  for (const ResponseCase& c : cases) {
    h.doc.ProfileBlock = TicketProfile(c.good, c.bad);
    log.Clear();
    const int check_lines_before = h.CountLog(c.check_line ? c.check_line : "-");
    const int all_check_lines_before = check_lines();
    Capture(Ticket(body, c.check_adjust));
    EXPECT_EQ(server.Read(c.sent.size(), c.sent.empty() ? 100ms : 2000ms), c.sent) << c.label;
    std::vector<std::string> lines = LogFile();
    std::vector<std::string> responses(lines.begin() + 2, lines.end());
    EXPECT_EQ(responses, c.log) << c.label;
    if (c.check_line) {
      EXPECT_EQ(h.CountLog(c.check_line), check_lines_before + 1) << c.label;
    } else {
      EXPECT_EQ(check_lines(), all_check_lines_before) << c.label << ": a check line was written";
    }
  }
}

TEST_F(PrintParserTest, ResponsesGoBackOverTheSerialPort) {
  PtyPair pty;
  h.doc.ConnType = CTessmarkDoc::ConnSerial;
  h.doc.Comm = new CComm(pty.slave_path().c_str());
  struct Case {
    const char* label;
    int check_adjust;
    std::string sent;
    const char* log;
  };
  const Case cases[] = {
      {"good", 0, "OK\r", "Serial sending PrtCapResponseGood"},
      {"bad", 1, "NG\r", "Serial sending PrintCapResponseBad."},
  };
  h.doc.ProfileBlock = TicketProfile("OK\r", "NG\r");
  for (const Case& c : cases) {
    log.Clear();
    Capture(Ticket("250 kg;", c.check_adjust));
    EXPECT_EQ(pty.Read(c.sent.size(), 2000ms), c.sent) << c.label;
    EXPECT_EQ(LogFile().back(), c.log) << c.label;
  }
}

TEST_F(PrintParserTest, NoResponseWithoutConnectedSocketOrForAWatchedFile) {
  for (int conn : {1, 2}) {
    h.doc.ProfileBlock = TicketProfile("\x06", "\x15");
    h.doc.ConnType = conn;  // TCP without a socket, or a watched file
    log.Clear();
    Capture(Ticket("12;"));
    EXPECT_EQ(LogFile().size(), 2u) << "connection type " << conn;
  }
}

// A check byte that differs keeps the capture from the plug-in; without a good
// response the profile has no check, so nothing can differ.
TEST_F(PrintParserTest, MismatchKeepsTheCaptureFromThePlugIn) {
  struct Case {
    const char* good;
    int check_adjust;
    const char* last;
  };
  const Case cases[] = {
      {"\x06", 1, "Mismatched CRC, data will not be commited."},
      {"\x06", 0, "Info displayed in Tarvex scale window."},
      {"", 1, "Info displayed in Tarvex scale window."},
  };
  h.doc.ConnType = CTessmarkDoc::ConnFile;
  h.doc.Settings.OutputFlags = 1;
  for (const Case& c : cases) {
    h.doc.ProfileBlock = TicketProfile(c.good, "\x15");
    log.Clear();
    Capture(Ticket("12;", c.check_adjust));
    EXPECT_EQ(LogFile().back(), c.last)
        << "good response \"" << c.good << "\", check adjusted by " << c.check_adjust;
  }
}

}  // namespace
