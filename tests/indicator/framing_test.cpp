// Cutting byte streams into weight frames and print captures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/frame_recorder.h"

namespace {

using tarvex::test::Framing;
using tarvex::test::MakeProfile;
using tarvex::test::RecordingAssembler;

const std::string kTimeout = "<time-out>";

struct FramingCase {
  const char* name;
  Framing framing;
  std::vector<std::string> steps;  // byte blocks, or kTimeout for the capture time-out
  std::vector<std::string> expected;
  int final_state;
};

Framing Default() {
  return Framing{};
}
Framing Fixed(std::string start, std::string end, int min_len, int max_len) {
  Framing f;
  f.start = std::move(start);
  f.end = std::move(end);
  f.min_len = min_len;
  f.max_len = max_len;
  return f;
}
Framing Print(std::string start, std::string end, int timeout) {
  Framing f;
  f.print_start = std::move(start);
  f.print_end = std::move(end);
  f.print_timeout = timeout;
  return f;
}
Framing Both(std::string start, std::string print_start) {
  Framing f;
  f.start = std::move(start);
  f.print_start = std::move(print_start);
  f.print_end = "\x03";
  return f;
}

const std::string kLong600(600, 'x');

const FramingCase kCases[] = {
    {"DefaultProfileFrameAfterNoise", Default(), {"zz\n123\r"}, {"F:\n123\r"}, 0},
    {"FrameSplitOverBlocks", Default(), {"\n1", "2", "3\r"}, {"F:\n123\r"}, 0},
    {"TwoFramesInOneBlock", Default(), {"\nabc\r\ndefg\r"}, {"F:\nabc\r", "F:\ndefg\r"}, 0},
    {"ByteThatStartsAndEndsGivesLengthOne", Fixed("#", "#", 1, 9), {"#"}, {"F:#"}, 0},
    {"LengthOneBelowMinLenDropped", Fixed("#", "#", 2, 9), {"#"}, {}, 0},
    {"ExactlyMinLenDelivered", Fixed("<", ">", 4, 6), {"<ab>"}, {"F:<ab>"}, 0},
    {"ExactlyMaxLenDelivered", Fixed("<", ">", 4, 6), {"<abcd>"}, {"F:<abcd>"}, 0},
    {"OneShorterDroppedThenHunting", Fixed("<", ">", 4, 6), {"<a>", "<ab>"}, {"F:<ab>"}, 0},
    {"OneLongerDroppedThenHunting", Fixed("<", ">", 4, 6), {"<abcde>", "<ab>"}, {"F:<ab>"}, 0},
    {"StartInsideFrameIsData", Fixed("<", ">", 1, 20), {"<a<b>"}, {"F:<a<b>"}, 0},
    {"HighEndCharacterCloses",
     Fixed("\x81", "\xfe", 1, 20),
     {"\x81\x90\xfe"},
     {"F:\x81\x90\xfe"},
     0},
    {"NulIsAFramingCharacter",
     Fixed(std::string(1, '\0'), "\xff", 1, 20),
     {std::string("\0ab\xff", 4)},
     {std::string("F:\0ab\xff", 6)},
     0},
    {"NoEndCharactersNeverCloses", Fixed("<", "", 1, 20), {"<abc>>>"}, {}, 1},
    {"FixedStartWinsOverPrintStart", Both("@", "@"), {"@12\r"}, {"F:@12\r"}, 0},
    {"PrintStartWhenNotFixedStart", Both("@", "!"), {"!12\x03"}, {"P:!12\x03"}, 0},
    {"CaptureEndedByEndCharacterThenTimeoutDoesNothing",
     Print("S", "E", 2000),
     {"xxSabcE", kTimeout},
     {"T:2000", "P:SabcE"},
     0},
    {"TimeoutDuringFixedFrameLeavesItAlone",
     [] {
       Framing f = Print("S", "E", 50);
       f.start = "<";
       f.end = ">";
       f.min_len = 1;
       return f;
     }(),
     {"SaE<ab", kTimeout, "c>"},
     {"T:50", "P:SaE", "F:<abc>"},
     0},
    {"CaptureWithoutEndTakenWholeAtTimeout",
     Print("S", "", 2000),
     {"noiseSline one\r\n", "line two\r\n", kTimeout},
     {"T:2000", "C:Sline one\r\nline two\r\n"},
     0},
    {"SecondCaptureRearmsTimeout",
     Print("S", "E", 300),
     {"SaE", "SbE"},
     {"T:300", "P:SaE", "T:300", "P:SbE"},
     0},
    {"NoTimeoutBelowOne", Print("S", "E", 0), {"SaE"}, {"P:SaE"}, 0},
    {"TimeoutWhileHuntingDoesNothing", Print("S", "E", 10), {"abc", kTimeout}, {}, 0},
    {"TimeoutTwiceHandsOverOnce",
     Print("S", "", 10),
     {"Sab", kTimeout, kTimeout},
     {"T:10", "C:Sab"},
     0},
    {"StartCharacterInsideCaptureIsData", Print("S", "E", 0), {"SaSbE"}, {"P:SaSbE"}, 0},
    {"OverlongFrameDroppedThenNextDelivered",
     Fixed("<", ">", 1, 1000),
     {"<" + kLong600 + ">", "<ok>"},
     {"F:<ok>"},
     0},
    {"FrameOf510WithEndDelivered",
     Fixed("<", ">", 1, 1000),
     {"<" + std::string(508, 'x') + ">"},
     {"F:<" + std::string(508, 'x') + ">"},
     0},
    {"OverlongCaptureDroppedTimeoutFindsNothing",
     Print("S", "", 100),
     {"S" + kLong600, kTimeout, "SaE"},
     {"T:100", "T:100"},
     2},
    {"CaptureOf509TakenAtTimeout",
     Print("S", "", 100),
     {"S" + std::string(508, 'y'), kTimeout},
     {"T:100", "C:S" + std::string(508, 'y')},
     0},
};

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, HandsOverExactlyTheExpectedFrames) {
  const FramingCase& c = GetParam();
  const DevProfileBlock profile = MakeProfile(c.framing);
  RecordingAssembler a;
  for (const std::string& step : c.steps) {
    if (step == kTimeout) {
      a.TimeOut();
    } else {
      a.Assemble(profile, step);
    }
    ASSERT_GE(a.RecvIndex, 0);
    ASSERT_LT(a.RecvIndex, CFrameAssembler::kBufferSize);
  }
  EXPECT_EQ(a.Take(), c.expected);
  EXPECT_EQ(a.FrameState, c.final_state);
  EXPECT_FALSE(a.bad_terminator);
  EXPECT_LE(a.longest, CFrameAssembler::kMaxFrameLen);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramingState, CountBelowOneOrNoBytesDoesNothing) {
  const DevProfileBlock profile = MakeProfile(Framing{});
  RecordingAssembler a;
  const BYTE start = '\n';
  a.Assemble(profile, &start, 0);
  a.Assemble(profile, &start, -5);
  a.Assemble(profile, nullptr, 3);
  EXPECT_EQ(a.FrameState, CFrameAssembler::Hunting);
  EXPECT_TRUE(a.Take().empty());
}

TEST(FramingState, CaptureIdleFollowsTheCapture) {
  const DevProfileBlock profile = MakeProfile(Print("S", "E", 0));
  RecordingAssembler a;
  a.take_at_once = false;
  EXPECT_EQ(a.CaptureIdle, 1);
  const std::string start = "Sab";
  a.Assemble(profile, reinterpret_cast<const BYTE*>(start.data()), 3);
  EXPECT_EQ(a.CaptureIdle, 0);
  // Only the print-capture parser marks the document idle again.
  const std::string end = "E";
  a.Assemble(profile, reinterpret_cast<const BYTE*>(end.data()), 1);
  EXPECT_EQ(a.CaptureIdle, 0);
}

TEST(FramingState, DroppedOverlongCaptureMarksIdleAgain) {
  const DevProfileBlock profile = MakeProfile(Print("S", "", 0));
  RecordingAssembler a;
  const std::string bytes = "S" + kLong600;
  a.Assemble(profile, bytes);
  EXPECT_EQ(a.CaptureIdle, 1);
  EXPECT_EQ(a.FrameState, CFrameAssembler::Hunting);
}

TEST(FramingState, RecvIndexKeptWhenFrameClosesResetAtNextStart) {
  const DevProfileBlock profile = MakeProfile(Framing{});
  RecordingAssembler a;
  const std::string bytes = "\n123\r";
  a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data()), 5);
  EXPECT_EQ(a.RecvIndex, 5);
  const std::string next = "\n";
  a.Assemble(profile, reinterpret_cast<const BYTE*>(next.data()), 1);
  EXPECT_EQ(a.RecvIndex, 1);
}

TEST(FramingState, CountsBeyondTheFieldAreCutToIt) {
  // A damaged compiled block must not make the search read past its fields.
  DevProfileBlock profile = MakeProfile(Fixed("<", ">", 1, 20));
  profile.StartLen = 1000;
  profile.EndLen = 1000;
  profile.PrintStartLen = 32000;
  profile.PrintEndLen = -3;
  RecordingAssembler a;
  const std::string bytes = "<ab>";
  a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data()), 4);
  EXPECT_EQ(a.Take(), std::vector<std::string>{"F:<ab>"});
}

}  // namespace
