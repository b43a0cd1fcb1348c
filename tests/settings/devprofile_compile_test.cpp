#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "settings/devprofile.h"

namespace {

using ByteList = std::vector<BYTE>;

template <std::size_t N, typename Count>
ByteList Valid(const BYTE (&field)[N], Count count) {
  EXPECT_LE(static_cast<std::size_t>(count), N);
  return ByteList(field, field + count);
}

class CompileTest : public tarvex::test::SettingsTest {};

TEST_F(CompileTest, DefaultsCompileToTheirBytes) {
  CDevProfile p;
  DevProfileBlock b;
  p.Compile(b);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(b.OnDemand, 0);
  EXPECT_EQ(b.PollInterval, 500);
  EXPECT_EQ(Valid(b.Enquiry, b.EnquiryLen), (ByteList{0x0A, 0x57, 0x0D}));
  EXPECT_EQ(Valid(b.StartChars, b.StartLen), ByteList{0x0A});
  EXPECT_EQ(Valid(b.EndChars, b.EndLen), ByteList{0x0D});
  EXPECT_EQ(Valid(b.Commands[0], b.CommandLen[0]), (ByteList{0x0A, 0x5A, 0x0D}));
  EXPECT_EQ(Valid(b.Commands[1], b.CommandLen[1]), (ByteList{0x0A, 0x55, 0x0D}));
  for (int i = 2; i < 15; ++i) EXPECT_EQ(b.CommandLen[i], 0) << i;
  EXPECT_EQ(ByteList(b.StatusChar, b.StatusChar + 4), (ByteList{'O', 'U', 'M', 'Z'}));
  EXPECT_EQ(ByteList(b.UnitChar, b.UnitChar + 5), (ByteList{'t', 'l', 'k', 'x', 'z'}));
  EXPECT_EQ(ByteList(b.ModeChar, b.ModeChar + 3), (ByteList{'G', 'T', 'N'}));
  EXPECT_EQ(b.StatusPos[2], 4);
  EXPECT_EQ(b.UnitPos[4], 16);
  EXPECT_EQ(b.ModePos[0], 3);
  EXPECT_EQ(b.MinLen, 4);
  EXPECT_EQ(b.MaxLen, 24);
  EXPECT_EQ(b.WtStartPos, 1);
  EXPECT_EQ(b.WtEndPos, 7);
  EXPECT_EQ(b.PrintStartLen, 0);
  EXPECT_EQ(b.PrintEndLen, 0);
  EXPECT_EQ(b.DelimiterLen, 0);
  EXPECT_EQ(b.CheckLen, 0);
  EXPECT_EQ(b.GoodLen, 0);
  EXPECT_EQ(b.BadLen, 0);
  for (const auto& item : b.Items) EXPECT_EQ(item.TagLen, 0);
  EXPECT_EQ(CTessmarkApp::CommDisabled, 0);
}

TEST_F(CompileTest, EveryFieldIsCopiedOrDecoded) {
  CDevProfile p;
  tarvex::test::MakeDistinct(p);
  p.PlatformStart[0] = 70000;  // low 16 bits: 4464
  p.PlatformEnd[2] = -2;
  DevProfileBlock b;
  p.Compile(b);
  EXPECT_EQ(b.OnDemand, 1);
  EXPECT_EQ(b.PollInterval, 250);
  EXPECT_EQ(Valid(b.Enquiry, b.EnquiryLen), (ByteList{0x02, 'P', 0x03}));
  EXPECT_EQ(Valid(b.EndChars, b.EndLen), (ByteList{0x03, 0x0D}));
  EXPECT_EQ(b.DpOffset, 1);
  EXPECT_EQ(ByteList(b.StatusChar, b.StatusChar + 4), (ByteList{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(b.ModePos[2], -2);
  EXPECT_EQ(Valid(b.Commands[14], b.CommandLen[14]), (ByteList{'C', '1', '4', 0x0D}));
  EXPECT_EQ(Valid(b.PrintStart, b.PrintStartLen), ByteList{0x02});
  EXPECT_EQ(Valid(b.PrintEnd, b.PrintEndLen), ByteList{0x0C});
  EXPECT_EQ(b.PrintTimeout, 1500);
  EXPECT_EQ(Valid(b.Delimiters, b.DelimiterLen), (ByteList{0x0D, 0x0A}));
  EXPECT_EQ(b.CountEmpty, 1);
  EXPECT_EQ(Valid(b.Items[1].Tag, b.Items[1].TagLen), (ByteList{'G', 'R'}));
  EXPECT_EQ(b.Items[0].TagLen, 0);
  EXPECT_EQ(b.Items[7].Pos, 7);
  EXPECT_EQ(b.Items[7].Len, 14);
  EXPECT_EQ(b.Items[7].Flag, 108);
  EXPECT_EQ(b.Items[7].Name, "ITEM7");
  EXPECT_EQ(Valid(b.Check, b.CheckLen), (ByteList{'C', 'H', 'K'}));
  EXPECT_EQ(Valid(b.GoodResponse, b.GoodLen), ByteList{0x06});
  EXPECT_EQ(Valid(b.BadResponse, b.BadLen), ByteList{0x15});
  EXPECT_EQ(b.PlatformStart[0], 4464);
  EXPECT_EQ(b.PlatformStart[2], 42);
  EXPECT_EQ(b.PlatformEnd[2], -2);
}

struct LetterCase {
  const char* text;
  BYTE letter;
  size_t messages;
};

void PrintTo(const LetterCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class CompileLetters : public CompileTest, public ::testing::WithParamInterface<LetterCase> {};

// A letter is the first decoded byte; a text that yields no byte compiles to kNoLetter,
// whatever the letter before it decoded to.
TEST_P(CompileLetters, FirstDecodedByteOrNoLetter) {
  const LetterCase& c = GetParam();
  CDevProfile p;
  p.StatusChar[0] = "Q";  // decoded just before the letter under test
  p.StatusChar[1] = c.text;
  DevProfileBlock b;
  p.Compile(b);
  EXPECT_EQ(b.StatusChar[0], 'Q');
  EXPECT_EQ(b.StatusChar[1], c.letter) << c.text;
  EXPECT_EQ(boxes.calls().size(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileLetters,
                         ::testing::Values(LetterCase{"%4Dx", 'M', 0}, LetterCase{"U", 'U', 0},
                                           LetterCase{"%00", 0x00, 0}, LetterCase{"", kNoLetter, 0},
                                           LetterCase{"%zz", kNoLetter, 1},
                                           LetterCase{"^a", kNoLetter, 1},
                                           LetterCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 'A', 0}));

TEST_F(CompileTest, NoLetterIsNotAByteOfAnyDefaultFrame) {
  // The default frame is 7-bit text with a NUL after it in the parser's work area.
  EXPECT_GT(kNoLetter, 0x7F);
  EXPECT_NE(kNoLetter, 0x00);
}

TEST_F(CompileTest, TextsLongerThanTheirFieldAreCutToIt) {
  CDevProfile p;
  p.Enquiry = "0123456789ABCDEF";                // 16 bytes into 10
  p.Commands[3] = std::string(40, 'c').c_str();  // 40 into 20
  p.Commands[4] = "%01%02%03%04%05%06%07%08%09%0A%0B%0C%0D%0E%0F%10%11%12%13%14%15";
  p.Items[19].Tag = "TAG";                        // 3 into 2
  p.BadResponse = std::string(300, 'b').c_str();  // beyond the 8-bit count of the decoder
  DevProfileBlock b;
  p.Compile(b);
  EXPECT_EQ(Valid(b.Enquiry, b.EnquiryLen),
            ByteList({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(b.EnquiryLen, 10);
  // The field after Enquiry is untouched by the cut.
  EXPECT_EQ(Valid(b.StartChars, b.StartLen), ByteList{0x0A});
  EXPECT_EQ(b.CommandLen[3], 20);
  EXPECT_EQ(b.CommandLen[4], 20);
  EXPECT_EQ(b.Commands[4][19], 0x14);
  EXPECT_EQ(b.CommandLen[5], 0);
  EXPECT_EQ(Valid(b.Items[19].Tag, b.Items[19].TagLen), (ByteList{'T', 'A'}));
  EXPECT_EQ(b.BadLen, 10);
  EXPECT_EQ(b.BadResponse[9], 'b');
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(CompileTest, BadEscapesAreReportedAndCompilingGoesOn) {
  CDevProfile p;
  p.Enquiry = "%0d";
  p.Commands[2] = "^bX";
  DevProfileBlock b;
  p.Compile(b);
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].text, "Invalid Hexadecimal Code");
  EXPECT_EQ(boxes.calls()[1].text, "Invalid Control Code");
  EXPECT_EQ(CTessmarkApp::CommDisabled, 1);
  EXPECT_EQ(b.EnquiryLen, 0);
  EXPECT_EQ(Valid(b.Commands[2], b.CommandLen[2]), ByteList{'X'});
  EXPECT_EQ(Valid(b.EndChars, b.EndLen), ByteList{0x0D});
}

}  // namespace
