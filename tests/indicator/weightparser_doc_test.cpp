// The weight-frame parser on a document with its view and its 14 DDE items:
// items and advises, the display line, counting, the motion edge with speech and
// trigger sounds, and the stable capture that posts command 11003.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/speech.h"
#include "platform/sound/sound.h"
#include "support/advise_recorder.h"
#include "support/dde_topic.h"
#include "support/document_harness.h"
#include "support/temp_dir.h"
#include "support/wav_image.h"
#include "weightparser_profile.h"

namespace {

using tarvex::test::AdviseRecorder;

using namespace std::chrono_literals;
using tarvex::test::DocumentHarness;
using tarvex::test::SmaFrame;
using tarvex::test::SmaProfileBlock;

class WeightParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DdeInitializeA(&DdeInst, nullptr, 0, 0), DMLERR_NO_ERROR);
    XlTableFormat = RegisterClipboardFormatA("XlTable");
    DdeSetAdviseSink(DdeInst, &sink);
    tarvex::test::MakeDdeTopic(doc(), "Scale");
    doc().ProfileBlock = SmaProfileBlock();
    doc().Settings.OnThreshold = CWtVal(10.0, 1);
    ResetSpeechState();
  }
  void TearDown() override {
    h.reset();
    DdeUninitialize(DdeInst);
    DdeInst = 0;
  }

  CTessmarkDoc& doc() { return h->doc; }
  void AdviseAll() {
    for (CDDEItem* item : doc().Items) item->AdviseActive = 1;
  }
  // Hands the frame over as the assembler does, then parses it.
  void Feed(const std::string& frame) {
    const int handed = doc().QueueFrame(WM_COMM_FRAME, reinterpret_cast<const BYTE*>(frame.data()),
                                        static_cast<int>(frame.size()));
    sink.advised.clear();
    doc().OnDataFrame(static_cast<UINT>(handed));
  }
  template <typename Item>
  Item& item(int index) {
    return *static_cast<Item*>(doc().Items[index]);
  }
  int StableCommands(std::chrono::milliseconds wait = 50ms) {
    h->loop.RunFor(wait);
    return h->view.Count(ViewCall::LogStableWeight);
  }

  std::unique_ptr<DocumentHarness> h = std::make_unique<DocumentHarness>();
  AdviseRecorder sink;
};

TEST_F(WeightParserTest, FramesSetItemsDisplayLineAndAdvises) {
  struct Case {
    const char* label;
    std::string frame;
    double wt;
    int units, mode, status;
    const char* stat;
    int flags[4];
    const char* line;
    std::vector<std::string> advised;
  };
  AdviseAll();
  const Case cases[] = {
      {"gross, centre of zero, lb",
       SmaFrame('Z', 'G', ' ', "1234.5", "lb "),
       1234.5,
       1,
       0,
       4,
       "CZ",
       {0, 0, 0, 1},
       "1234.5  LB G CZ     ",
       {"CZ", "STAT", "UNITS", "WT", "STR"}},
      {"same frame again: nothing changes",
       SmaFrame('Z', 'G', ' ', "1234.5", "lb "),
       1234.5,
       1,
       0,
       4,
       "CZ",
       {0, 0, 0, 1},
       "1234.5  LB G CZ     ",
       {}},
      {"two flags: the first in profile order names the status",
       SmaFrame('O', 'N', 'M', "1234.5", "lb "),
       1234.5,
       1,
       2,
       1,
       "OC",
       {1, 0, 1, 0},
       "1234.5  LB N OC     ",
       {"OC", "MO", "CZ", "STAT", "MODE", "STR"}},
      {"two blanks and 12.5",
       SmaFrame(' ', 'N', ' ', "  12.5", "lb "),
       12.5,
       1,
       2,
       0,
       "  ",
       {0, 0, 0, 0},
       "  12.5  LB N        ",
       {"OC", "MO", "STAT", "WT", "STR"}},
      {"no unit or mode letter keeps the last",
       SmaFrame(' ', '?', ' ', "13", "?  "),
       13.0,
       1,
       2,
       0,
       "  ",
       {0, 0, 0, 0},
       "    13  LB N        ",
       {"WT", "STR"}},
  };
  for (const Case& c : cases) {
    Feed(c.frame);
    EXPECT_EQ(item<CDDEItemDbl>(ItemWT).Value, c.wt) << c.label;
    EXPECT_EQ(doc().Weight.Value, c.wt) << c.label;
    EXPECT_EQ(item<CDDEItemShort>(ItemUNITS).Value, c.units) << c.label;
    EXPECT_EQ(item<CDDEItemShort>(ItemMODE).Value, c.mode) << c.label;
    EXPECT_EQ(doc().StatusIndex, c.status) << c.label;
    EXPECT_EQ(item<CDDEItemStr>(ItemSTAT).Value, c.stat) << c.label;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(item<CDDEItemBool>(ItemOC + i).Value, c.flags[i]) << c.label << " flag " << i + 1;
    }
    EXPECT_STREQ(doc().DisplayLine, c.line) << c.label;
    EXPECT_EQ(item<CDDEItemStr>(ItemSTR).Value, c.line) << c.label;
    EXPECT_EQ(sink.advised, c.advised) << c.label;
  }
}

TEST_F(WeightParserTest, FramesOfAHundredBytesOrMoreAreDropped) {
  struct Case {
    size_t padding;  // blanks after the CR, so the frame is this much longer
    double weight;
  };
  // The frame and its NUL: 99 is the longest length value parsed.
  const std::string base = SmaFrame('Z', 'G', ' ', "42", "lb ");
  for (Case c : {Case{98 - base.size(), 42.0}, Case{99 - base.size(), 0.0}, Case{300, 0.0}}) {
    TearDown();
    h = std::make_unique<DocumentHarness>();
    SetUp();
    Feed(base + std::string(c.padding, ' '));
    EXPECT_EQ(doc().Weight.Value, c.weight) << "frame of " << base.size() + c.padding;
    EXPECT_EQ(doc().StatusIndex, c.weight != 0.0 ? 4 : 0) << "frame of " << base.size() + c.padding;
  }
}

TEST_F(WeightParserTest, DecimalPointShiftsLettersAndDisplay) {
  // Weight 1..6, status letters at 7, unit at 8, mode at 9, shifted by a point.
  DevProfileBlock& b = doc().ProfileBlock;
  b.DpOffset = 1;
  b.WtStartPos = 1;
  b.WtEndPos = 6;
  for (SHORT& pos : b.StatusPos) pos = 7;
  for (SHORT& pos : b.UnitPos) pos = 8;
  for (SHORT& pos : b.ModePos) pos = 9;
  Feed("\n  1250MlG\r");
  EXPECT_STREQ(doc().WeightText, "1250");
  EXPECT_STREQ(doc().DisplayLine, "  1250  LB G MO     ");
  Feed("\n  12.50MkT\r");
  EXPECT_STREQ(doc().WeightText, "12.50");
  EXPECT_EQ(doc().Weight.Value, 12.5);
  EXPECT_EQ(doc().UnitIndex, 2);
  EXPECT_EQ(doc().ModeIndex, 1);
  EXPECT_STREQ(doc().DisplayLine, " 12.50   KG T MO    ");
}

TEST_F(WeightParserTest, SameMassInAnotherUnitIsNoChange) {
  AdviseAll();
  Feed(SmaFrame(' ', 'G', ' ', "2", "x  "));  // 2 metric tonnes
  ASSERT_EQ(doc().Weight.Unit, 3);
  Feed(SmaFrame(' ', 'G', ' ', "2000", "kg "));
  EXPECT_EQ(doc().Weight.Value, 2.0);
  EXPECT_EQ(doc().Weight.Unit, 3);
  EXPECT_EQ(item<CDDEItemDbl>(ItemWT).Value, 2.0);
  EXPECT_EQ(sink.advised, (std::vector<std::string>{"UNITS", "STR"}));
  Feed(SmaFrame(' ', 'G', ' ', "2001", "kg "));
  EXPECT_EQ(doc().Weight.Value, 2001.0);
  EXPECT_EQ(doc().Weight.Unit, 2);
}

TEST_F(WeightParserTest, PieceCountFollowsChangedWeights) {
  struct Case {
    const char* label;
    int counting;
    CWtVal piece;
    const char* weight;
    const char* unit;
    int count;
  };
  const Case cases[] = {
      {"counting off", 0, CWtVal(0.5, 1), "12.5", "lb ", 0},
      {"half-pound pieces", 1, CWtVal(0.5, 1), "12.5", "lb ", 25},
      {"truncated toward zero", 1, CWtVal(0.5, 1), "12.9", "lb ", 25},
      {"negative weight", 1, CWtVal(0.5, 1), "-1.9", "lb ", -3},
      {"piece in kilograms, weight in tonnes", 1, CWtVal(250.0, 2), "1", "x  ", 4},
      {"zero piece weight leaves the count", 1, CWtVal(0.0, 1), "40", "lb ", 4},
      {"piece unit 5 converts to 0: count 0", 1, CWtVal(1.0, 5), "40", "lb ", 0},
      {"huge quotient is pinned", 1, CWtVal(1e-300, 1), "1e300", "lb ", INT_MAX},
  };
  for (const Case& c : cases) {
    doc().Settings.CountingOn = c.counting;
    doc().Settings.PieceWeight = c.piece;
    Feed(SmaFrame(' ', 'G', ' ', "99999", "lb "));  // the count follows changes only
    Feed(SmaFrame(' ', 'G', ' ', c.weight, c.unit));
    EXPECT_EQ(doc().PieceCount, c.count) << c.label;
    EXPECT_EQ(item<CDDEItemInt>(ItemCNT).Value, c.count) << c.label;
  }
}

TEST_F(WeightParserTest, MotionAlertAndSpokenWeight) {
  CSoundSettings& sound = doc().Settings.Sound;
  sound.Voice = 1;
  sound.VoiceStyle = 1;
  SpeakNumber('F', 4321);  // a number is being spoken when motion begins
  ASSERT_TRUE(SpeakingNumber);
  Feed(SmaFrame(' ', 'G', 'M', "100", "lb "));
  EXPECT_EQ(doc().InMotion, 1);
  EXPECT_EQ(SpeechQueue[0], ALERT_TOKEN);
  EXPECT_EQ(SpeechQueue[1], 0);

  ResetSpeechState();
  Feed(SmaFrame(' ', 'G', ' ', "125", "lb "));  // motion ends: the new weight is spoken
  EXPECT_EQ(doc().InMotion, 0);
  EXPECT_TRUE(SpeakingNumber);
  std::vector<WORD> spoken(SpeechQueue, SpeechQueue + SpeechQueueLen);
  ResetSpeechState();
  SpeakNumber('M', 125);
  EXPECT_EQ(spoken, std::vector<WORD>(SpeechQueue, SpeechQueue + SpeechQueueLen));

  // Voice 2 speaks the count; no motion edge, no speech.
  ResetSpeechState();
  sound.Voice = 2;
  doc().PieceCount = 7;
  Feed(SmaFrame(' ', 'G', ' ', "126", "lb "));
  EXPECT_FALSE(SpeakingNumber);
  Feed(SmaFrame(' ', 'G', 'M', "126", "lb "));
  Feed(SmaFrame(' ', 'G', ' ', "126", "lb "));
  std::vector<WORD> count(SpeechQueue, SpeechQueue + SpeechQueueLen);
  ResetSpeechState();
  SpeakNumber('M', 7);
  EXPECT_EQ(count, std::vector<WORD>(SpeechQueue, SpeechQueue + SpeechQueueLen));
}

// Sound effects on, the motion ends above triggers 2 and 7 and at trigger 8's
// weight (and a weighing-up trigger 9 and an unset trigger 10 that must not
// count): only trigger 7's file plays, as the sound device's output shows.
TEST_F(WeightParserTest, MotionEndPlaysTheHighestTriggerBelowTheWeight) {
  tarvex::test::TempDir dir;
  auto wav = [&](unsigned seed) {
    auto path = dir.path() / ("trigger" + std::to_string(seed) + ".wav");
    auto bytes = tarvex::test::PcmWav(tarvex::test::PatternSamples(800, seed), 1, 8000, 8);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  };
  const auto out = dir.path() / "device.raw";
  SetSoundDevice(("file:FILE=" + out.string() + ",FORMAT=raw").c_str());

  CSoundSettings& sound = doc().Settings.Sound;
  sound.SoundEffectsOn = 1;
  struct Trigger {
    int index;
    CWtVal weight;
    BYTE mode;
    unsigned seed;
  };
  const Trigger triggers[] = {
      {1, CWtVal(50.0, 1), 0, 2},   // trigger 2, below
      {6, CWtVal(40.0, 2), 0, 7},   // trigger 7, 88 lb: below
      {8, CWtVal(60.0, 1), 1, 9},   // trigger 9: weighing up, not looked at
      {9, CWtVal(0.0, 1), 0, 10},   // trigger 10: weight 0, not set
      {7, CWtVal(100.0, 1), 0, 8},  // trigger 8: at the weight, so not below it
  };
  for (const Trigger& t : triggers) {
    sound.Triggers[t.index].TriggerWeight = t.weight;
    sound.Triggers[t.index].Mode = t.mode;
    sound.Triggers[t.index].WavFile = wav(t.seed).c_str();
  }
  Feed(SmaFrame(' ', 'G', 'M', "100", "lb "));
  Feed(SmaFrame(' ', 'G', ' ', "100", "lb "));
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (SoundIsPlaying() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(SoundIsPlaying());
  std::ifstream in(out, std::ios::binary);
  std::vector<unsigned char> played((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  EXPECT_EQ(played, tarvex::test::PatternSamples(800, 7));
  SetSoundDevice("default");
}

struct StableCase {
  const char* label;
  int sample;
  DWORD output_flags;
  // Each reading: weight text, status letter (' ' or 'O' for flag 1).
  std::vector<std::pair<const char*, char>> readings;
  int captures;
  int final_state;
};

TEST_F(WeightParserTest, StableCaptureCountsEqualReadings) {
  using R = std::pair<const char*, char>;
  const R w100{"100", ' '}, w101{"101", ' '}, blocked{"100", 'O'}, low{"5", ' '}, w80{"80", ' '};
  const StableCase cases[] = {
      {"Sample 5: fifth equal reading captures", 5, 2, {w100, w100, w100, w100, w100, w100}, 1, 2},
      {"Sample 5: four are not enough", 5, 2, {w100, w100, w100, w100, w100}, 0, 1},
      {"a different reading restarts the count",
       5,
       2,
       {w100, w100, w100, w101, w101, w101, w101},
       0,
       1},
      {"... and the fifth of the new one captures",
       5,
       2,
       {w100, w100, w100, w101, w101, w101, w101, w101},
       1,
       2},
      {"flag 1 resets the count", 3, 2, {w100, w100, w100, blocked, w100, w100}, 0, 1},
      {"Sample 0: second equal reading", 0, 2, {w100, w100, w100}, 1, 2},
      {"Sample 1: second equal reading", 1, 2, {w100, w100}, 0, 1},
      {"Sample 1: captures on the next", 1, 2, {w100, w100, w100}, 1, 2},
      {"Sample 2: second equal reading", 2, 2, {w100, w100, w100}, 1, 2},
      {"weight stays: no second capture", 2, 2, {w100, w100, w100, w100, w100, w100}, 1, 2},
      {"below captured minus threshold: released",
       2,
       2,
       {w100, w100, w100, w80, w100, w100, w100},
       1,
       3},
      {"below threshold and up again: second capture",
       2,
       2,
       {w100, w100, w100, low, w100, w100, w100},
       2,
       2},
      {"output flags 0: recorded, not posted", 2, 0, {w100, w100, w100}, 0, 2},
  };
  for (const StableCase& c : cases) {
    TearDown();
    h = std::make_unique<DocumentHarness>();
    SetUp();
    doc().Settings.Sample = c.sample;
    doc().Settings.OutputFlags = c.output_flags;
    for (const auto& [weight, status] : c.readings) Feed(SmaFrame(status, 'G', ' ', weight, "lb "));
    EXPECT_EQ(StableCommands(), c.captures) << c.label;
    EXPECT_EQ(doc().StableState, c.final_state) << c.label;
    if (c.captures > 0) {
      EXPECT_EQ(doc().StableWeight.Value, c.readings.back() == w101 ? 101.0 : 100.0) << c.label;
    }
  }
}

}  // namespace
