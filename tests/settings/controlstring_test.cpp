#include "settings/controlstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "support/message_box_recorder.h"

using namespace tarvex::test;  // NOLINT: test helpers

namespace {

constexpr const char* kBadControl = "Invalid Control Code";
constexpr const char* kBadHex = "Invalid Hexadecimal Code";

struct DecodeCase {
  std::string text;
  std::vector<BYTE> bytes;
  std::vector<std::string> messages;  // in the order they are shown
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class DecodeControlStringTest : public ::testing::TestWithParam<DecodeCase> {
 protected:
  void SetUp() override { CTessmarkApp::CommDisabled = 0; }
  void TearDown() override { CTessmarkApp::CommDisabled = 0; }
};

TEST_P(DecodeControlStringTest, DecodesAndReportsBadEscapes) {
  const DecodeCase& c = GetParam();
  MessageBoxRecorder boxes;
  BYTE out[256];
  std::fill(std::begin(out), std::end(out), 0xEE);
  BYTE n = DecodeControlString(CString(c.text.data(), static_cast<int>(c.text.size())), out);

  EXPECT_EQ(std::vector<BYTE>(out, out + n), c.bytes);
  EXPECT_EQ(out[n], 0xEE) << "no terminator or stray byte after the decoded ones";
  auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), c.messages.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].text, c.messages[i].c_str());
    EXPECT_EQ(calls[i].caption, "Tarvex");
    EXPECT_EQ(calls[i].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(calls[i].Buttons(), static_cast<UINT>(MB_OK));
  }
  EXPECT_EQ(CTessmarkApp::CommDisabled, c.messages.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeControlStringTest,
    ::testing::Values(
        DecodeCase{"%0AW%0D", {0x0A, 0x57, 0x0D}, {}}, DecodeCase{"^^%%", {0x5E, 0x25}, {}},
        DecodeCase{"^B12^C", {0x02, 0x31, 0x32, 0x03}, {}},
        DecodeCase{std::string("%00"), {0x00}, {}}, DecodeCase{"^A^Z", {0x01, 0x1A}, {}},
        DecodeCase{"%FF%7e", {0xFF}, {kBadHex}}, DecodeCase{"%0d", {}, {kBadHex}},
        DecodeCase{"A%G1B", {'A', 'B'}, {kBadHex}}, DecodeCase{"^", {}, {kBadControl}},
        DecodeCase{"AB^", {'A', 'B'}, {kBadControl}}, DecodeCase{"A%", {'A'}, {kBadHex}},
        DecodeCase{"A%4", {'A'}, {kBadHex}}, DecodeCase{"^a^b", {}, {kBadControl, kBadControl}},
        DecodeCase{"^@^[", {}, {kBadControl, kBadControl}},
        DecodeCase{"^m%0d^M", {0x0D}, {kBadControl, kBadHex}}, DecodeCase{"", {}, {}}));

TEST(DecodeControlStringLimits, CountWrapsAtEightBitsInsideA256ByteBuffer) {
  MessageBoxRecorder boxes;
  // 300 decoded bytes: positions wrap, so a 256-byte buffer is never overrun.
  std::string text(300, 'A');
  text[256] = 'Z';
  BYTE out[256] = {};
  EXPECT_EQ(DecodeControlString(CString(text), out), 300 - 256);
  EXPECT_EQ(out[0], 'Z');
}

TEST(DecodeControlStringInto, CutsToTheFieldAndCountsWhatItKept) {
  MessageBoxRecorder boxes;
  BYTE field[4] = {};
  struct {
    BYTE field[4];
    BYTE after;
  } area{{}, 0xEE};
  EXPECT_EQ(DecodeControlStringInto("%01%02%03%04%05%06", area.field, 4), 4);
  EXPECT_EQ(area.after, 0xEE);
  EXPECT_EQ(area.field[3], 0x04);
  EXPECT_EQ(DecodeControlStringInto("^B", field, 4), 1);
  EXPECT_EQ(field[0], 0x02);
  EXPECT_TRUE(boxes.calls().empty());
}

}  // namespace
