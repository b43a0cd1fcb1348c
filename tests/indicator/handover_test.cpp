// Frames handed from the assembler to the parsers when several complete before
// the user-interface thread runs: each message takes its own frame, a ticket is
// never lost or parsed from another frame's bytes, and a full queue drops
// weights before captures and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printparser_log.h"
#include "support/document_harness.h"
#include "support/frame_recorder.h"
#include "weightparser_profile.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::DocumentHarness;
using tarvex::test::Framing;
using tarvex::test::MakeProfile;
using tarvex::test::RecordingAssembler;

const std::string kTimeout = "<time-out>";
const std::string kDeliver = "<deliver>";

// Weights "<...>", captures "S...E" or, without their end, cut by the time-out.
Framing Mixed() {
  Framing f;
  f.start = "<";
  f.end = ">";
  f.min_len = 1;
  f.max_len = 100;
  f.print_start = "S";
  f.print_end = "E";
  f.print_timeout = 50;
  return f;
}

struct QueueCase {
  const char* name;
  std::vector<std::string> steps;  // byte blocks, kTimeout, or kDeliver (the UI thread runs)
  std::vector<std::string> expected;
};

// The user-interface thread is busy while the blocks arrive: the messages are
// taken only at kDeliver (and at the end).
const QueueCase kQueueCases[] = {
    {"TwoWeightsOfDifferentLengths", {"<a><bcd>"}, {"F:<a>", "F:<bcd>"}},
    {"ThreeWeightsOfDifferentLengths", {"<1><22><333>"}, {"F:<1>", "F:<22>", "F:<333>"}},
    {"WeightsOverTwoBlocks", {"<1><2", "2><333>"}, {"F:<1>", "F:<22>", "F:<333>"}},
    {"TwoTicketsInOneBlock", {"Sfirst ticketESsecondE"}, {"P:Sfirst ticketE", "P:SsecondE"}},
    {"TicketThenWeights", {"SticketE<w1><w22>"}, {"P:SticketE", "F:<w1>", "F:<w22>"}},
    {"WeightTicketWeight", {"<w1>StE<w22>"}, {"F:<w1>", "P:StE", "F:<w22>"}},
    {"SameLengthsStayInOrder", {"<a><b>SxESyE<c>"}, {"F:<a>", "F:<b>", "P:SxE", "P:SyE", "F:<c>"}},
    // The time-out hands its capture straight to the parser; the queued frames
    // still find their own bytes afterwards.
    {"TimeOutWhileFramesWait", {"SoneE<w1>Stwo", kTimeout}, {"C:Stwo", "P:SoneE", "F:<w1>"}},
    {"DeliveredBetweenBlocks",
     {"<a>SxE", kDeliver, "<bb>SyyE"},
     {"F:<a>", "P:SxE", "F:<bb>", "P:SyyE"}},
};

class HandOverQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(HandOverQueueTest, EachMessageTakesItsOwnFrame) {
  const QueueCase& c = GetParam();
  const DevProfileBlock profile = MakeProfile(Mixed());
  RecordingAssembler a;
  a.take_at_once = false;
  for (const std::string& step : c.steps) {
    if (step == kTimeout) {
      a.TimeOut();
    } else if (step == kDeliver) {
      a.Deliver();
    } else {
      a.Assemble(profile, step);
    }
  }
  a.Deliver();
  std::vector<std::string> handed;
  for (std::string& e : a.Take()) {
    if (e[0] != 'T') handed.push_back(std::move(e));
  }
  EXPECT_EQ(handed, c.expected);
  EXPECT_FALSE(a.bad_terminator);
  EXPECT_EQ(a.QueuedFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandOverQueueTest, ::testing::ValuesIn(kQueueCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Repeat(const std::string& pattern, int n, int first = 0) {
  std::string s;
  for (int i = first; i < first + n; ++i) {
    std::string p = pattern;
    p.replace(p.find('#'), 1, std::to_string(i));
    s += p;
  }
  return s;
}

int CountKind(const std::vector<std::string>& events, char kind) {
  int n = 0;
  for (const std::string& e : events) n += e[0] == kind;
  return n;
}

constexpr int kSlots = FrameHandOverQueue::kSlots;

// A stalled user-interface thread: the messages wait for Deliver.
class HandOverQueueFull : public testing::Test {
 protected:
  void SetUp() override { a.take_at_once = false; }

  const DevProfileBlock profile = MakeProfile(Mixed());
  RecordingAssembler a;
};

// More frames than the queue holds.
TEST_F(HandOverQueueFull, NewWeightsAreDroppedTheQueuedOnesKept) {
  const std::string weights = Repeat("<#>", kSlots + 10);
  a.Assemble(profile, weights);
  EXPECT_EQ(a.QueuedFrames(WM_COMM_FRAME), kSlots);
  a.Deliver();
  const auto events = a.Take();
  ASSERT_EQ(events.size(), static_cast<size_t>(kSlots)) << "no message for a dropped weight";
  EXPECT_EQ(events.front(), "F:<0>");
  EXPECT_EQ(events.back(), "F:<" + std::to_string(kSlots - 1) + ">");
  EXPECT_EQ(a.TakeDroppedCaptures(), 0);
}

TEST_F(HandOverQueueFull, CapturesTakeThePlaceOfTheOldestWeights) {
  // Weights of one length: a message whose weight gave way may take a later
  // weight of that length, but never a capture, and every capture arrives.
  const std::string bytes = Repeat("<w#>", 10) + Repeat("<x#>", kSlots - 10, 10) +
                            Repeat("Sticket #E", 5) + Repeat("<y#>", 3, 70);
  a.Assemble(profile, bytes);
  EXPECT_EQ(a.QueuedFrames(WM_COMM_PRINT_FRAME), 5);
  EXPECT_EQ(a.QueuedFrames(), kSlots);
  a.Deliver();
  const auto events = a.Take();
  std::vector<std::string> captures;
  for (const std::string& e : events) {
    if (e[0] == 'P') captures.push_back(e);
    if (e[0] == 'F') {
      EXPECT_TRUE(e.rfind("F:<", 0) == 0 && e.back() == '>') << e;
    }
  }
  EXPECT_EQ(captures, (std::vector<std::string>{"P:Sticket 0E", "P:Sticket 1E", "P:Sticket 2E",
                                                "P:Sticket 3E", "P:Sticket 4E"}));
  EXPECT_EQ(CountKind(events, 'F'), kSlots - 5) << "the five oldest weights gave way";
  EXPECT_EQ(a.TakeDroppedCaptures(), 0);
  EXPECT_EQ(a.QueuedFrames(), 0);
}

TEST_F(HandOverQueueFull, CapturesBeyondTheBoundAreCounted) {
  const std::string tickets = Repeat("S#E", kSlots + 3);
  a.Assemble(profile, tickets);
  EXPECT_EQ(a.TakeDroppedCaptures(), 3);
  EXPECT_EQ(a.TakeDroppedCaptures(), 0) << "counted once";
  a.Deliver();
  const auto events = a.Take();
  EXPECT_EQ(CountKind(events, 'P'), kSlots);
  EXPECT_EQ(CountKind(events, 'X'), 0);
  EXPECT_EQ(events.back(), "P:S" + std::to_string(kSlots - 1) + "E");
}

TEST(HandOverQueueTake, MessageWithoutItsFrameTakesNothing) {
  Framing f = Mixed();
  f.print_timeout = 0;
  const DevProfileBlock profile = MakeProfile(f);
  RecordingAssembler a;
  a.take_at_once = false;
  const std::string bytes = "SabE<w>";
  a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data()), 7);
  // A capture at the front is passed over by no other message.
  EXPECT_FALSE(a.TakeFrame(WM_COMM_FRAME, 4));
  EXPECT_FALSE(a.TakeFrame(WM_COMM_PRINT_FRAME, 9));
  EXPECT_EQ(a.QueuedFrames(), 2);
  a.Deliver();
  EXPECT_EQ(a.Take(), (std::vector<std::string>{"P:SabE", "F:<w>"}));
}

TEST(HandOverQueueTake, CaptureMessagePassesWeightsWhoseMessagesWereLost) {
  Framing f = Mixed();
  f.print_timeout = 0;
  const DevProfileBlock profile = MakeProfile(f);
  RecordingAssembler a;
  a.take_at_once = false;
  const std::string bytes = "<w><ww>SabE<x>";
  a.Assemble(profile, bytes);
  // The two weights' messages never arrive (a window gone and made again).
  ASSERT_TRUE(a.TakeFrame(WM_COMM_PRINT_FRAME, 5));
  EXPECT_STREQ(reinterpret_cast<const char*>(a.FrameBuffer), "SabE");
  ASSERT_TRUE(a.TakeFrame(WM_COMM_FRAME, 4));
  EXPECT_STREQ(reinterpret_cast<const char*>(a.FrameBuffer), "<x>");
  EXPECT_EQ(a.QueuedFrames(), 0);
}

// --- on the document, with its parsers -------------------------------------------------

class DocHandOverTest : public ::testing::Test {
 protected:
  DocHandOverTest() {
    h.view.parse = true;
    h.doc.ProfileBlock = tarvex::test::DefaultProfileBlock();
    DevProfileBlock& b = h.doc.ProfileBlock;
    b.PrintStart[0] = 0x02;
    b.PrintStartLen = 1;
    b.PrintEnd[0] = 0x03;
    b.PrintEndLen = 1;
    tarvex::test::SetBytes(b.Delimiters, b.DelimiterLen, "\r\n");
    b.Items[0].Flag = 101;
    b.Items[0].Pos = 1;  // the first line begins with the STX
    b.Items[0].Name = "ID";
    b.Items[1].Flag = 102;
    b.Items[1].Name = "NET";
    h.doc.ConnType = CTessmarkDoc::ConnFile;  // no responses to send
  }

  // One read holding all the bytes, parsed only when the loop runs afterwards.
  void Read(const std::string& bytes) {
    h.doc.AssembleFrames(reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<int>(bytes.size()));
  }
  void RunUntilHanded(size_t n) {
    ASSERT_TRUE(h.loop.RunUntil([&] { return h.view.handed.size() >= n; }, 2000ms));
    h.loop.RunFor(10ms);
  }

  DocumentHarness h;
  tarvex::test::AppLogFile log{h.folder.path() / "log.txt"};
};

std::string Ticket(const std::string& id, const std::string& net) {
  return "\x02" + id + "\r\n" + net + "\r\n\x03";
}

struct WeightsCase {
  const char* name;
  std::vector<std::string> frames;  // one read
  std::vector<std::string> weight_texts;
};

class DocWeightsTest : public DocHandOverTest, public ::testing::WithParamInterface<WeightsCase> {};

TEST_P(DocWeightsTest, EachFrameParsesItsOwnBytes) {
  std::string read;
  for (const std::string& f : GetParam().frames) read += f;
  Read(read);
  RunUntilHanded(GetParam().frames.size());
  EXPECT_EQ(h.view.weights, GetParam().weight_texts);
  EXPECT_EQ(h.CountLog("1 print capture dropped: hand-over queue full"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, DocWeightsTest,
    ::testing::Values(WeightsCase{"two", {"\n 1234.5\r", "\n   12.0 kg\r"}, {"1234.5", "12.0"}},
                      WeightsCase{"three",
                                  {"\n  567.0 k   \r", "\n 1234.5\r", "\n  -88.25 lb\r"},
                                  {"567.0", "1234.5", "-88.2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocHandOverTest, TwoTicketsInOneReadBothReachThePrintParserWhole) {
  const std::string first = Ticket("T-1", "1200 kg");
  const std::string second = Ticket("TICKET-0002", "80 kg");
  Read(first + second);
  RunUntilHanded(2);
  EXPECT_EQ(h.view.handed, (std::vector<std::string>{"P:" + first, "P:" + second}));
  EXPECT_EQ(h.CountLog("ID: T-1 NET: 1200 kg "), 1);
  EXPECT_EQ(h.CountLog("ID: TICKET-0002 NET: 80 kg "), 1);
  EXPECT_EQ(h.doc.CaptureIdle, 1);
}

TEST_F(DocHandOverTest, TicketFollowedByWeightsInOneRead) {
  const std::string ticket = Ticket("T-7", "500 kg");
  Read(ticket + "\n 1234.5\r" + "\n   12.0 kg\r");
  RunUntilHanded(3);
  EXPECT_EQ(h.view.handed[0], "P:" + ticket);
  EXPECT_EQ(h.CountLog("ID: T-7 NET: 500 kg "), 1);
  EXPECT_EQ(h.view.weights, (std::vector<std::string>{"1234.5", "12.0"}));
}

TEST_F(DocHandOverTest, FullQueueKeepsTheCapturesItHoldsAndLogsTheDrop) {
  std::string read;
  for (int i = 0; i < kSlots + 2; ++i) read += Ticket("T-" + std::to_string(i), "1 kg");
  Read(read + "\n 1234.5\r");
  RunUntilHanded(kSlots);
  int parsed = 0;
  for (int i = 0; i < kSlots; ++i)
    parsed += h.CountLog("ID: T-" + std::to_string(i) + " NET: 1 kg ");
  EXPECT_EQ(parsed, kSlots);
  EXPECT_EQ(h.CountLog("2 print captures dropped: hand-over queue full"), 1);
  const auto file = log.Lines();
  EXPECT_EQ(std::count(file.begin(), file.end(), "2 print captures dropped: hand-over queue full"),
            1);
  EXPECT_EQ(h.view.weights, std::vector<std::string>{}) << "the weight found the queue full";
}

// A capture that passes 510 bytes without its end is dropped; the drops are
// counted and said in the window, at most once a minute, so a line full of
// noise neither vanishes silently nor floods the window.
TEST_F(DocHandOverTest, OverlongCapturesAreCountedAndSaidAtMostOnceAMinute) {
  const std::string overlong = "\x02" + std::string(600, 'x');
  auto said = [&](int n) {
    return h.CountLog(std::to_string(n) +
                      " print captures dropped: longer than 510 bytes without an end character");
  };
  Read(overlong + overlong + overlong);
  ASSERT_TRUE(h.loop.RunUntil([&] { return said(3) == 1; }, 2000ms)) << h.view.LogCtrl.GetText();
  Read(overlong + overlong);
  h.loop.RunFor(50ms);
  EXPECT_EQ(said(2), 0) << "said again within the minute";
  EXPECT_EQ(h.doc.CaptureIdle, 1);
  // Once the minute is over, the next drop brings the count since.
  h.doc.OverlongReportInterval = 0ms;
  Read(overlong);
  ASSERT_TRUE(h.loop.RunUntil([&] { return said(3) == 2; }, 2000ms)) << h.view.LogCtrl.GetText();
  const auto file = log.Lines();
  EXPECT_EQ(std::count(file.begin(), file.end(),
                       "3 print captures dropped: longer than 510 bytes without an end character"),
            2);
}

}  // namespace
