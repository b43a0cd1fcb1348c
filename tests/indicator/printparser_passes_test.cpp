// Cutting print captures into lines, tags and the check byte.
#include "indicator/printparser_passes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "weightparser_profile.h"

namespace {

struct ItemDef {
  int index;
  const char* tag;  // "" for none
  SHORT pos, len, flag;
  const char* name;
};

DevProfileBlock Profile(const std::string& delimiters, bool count_empty,
                        const std::vector<ItemDef>& items) {
  DevProfileBlock b;
  tarvex::test::SetBytes(b.Delimiters, b.DelimiterLen, delimiters);
  b.CountEmpty = count_empty;
  for (const ItemDef& d : items) {
    DevProfileBlockItem& it = b.Items[d.index];
    it.TagLen = static_cast<SHORT>(std::strlen(d.tag));
    std::memcpy(it.Tag, d.tag, static_cast<size_t>(it.TagLen));
    it.Pos = d.pos;
    it.Len = d.len;
    it.Flag = d.flag;
    it.Name = d.name;
  }
  return b;
}

// Delivered as the assembler does: the capture, its NUL, length + 1.
PrintCaptureValues Cut(const std::string& capture, const DevProfileBlock& profile,
                       bool with_nul = true) {
  BYTE work[kPrintWorkSize] = {};
  std::memcpy(work, capture.data(), std::min<size_t>(capture.size(), kPrintWorkSize - 1));
  PrintCaptureValues v;
  int length = static_cast<int>(capture.size()) + (with_nul ? 1 : 0);
  PrintCaptureLinePass(work, length, profile, v);
  PrintCaptureTagPass(work, length, profile, v);
  PrintCaptureReceivedCheck(profile, v);
  return v;
}

struct CutCase {
  const char* label;
  DevProfileBlock profile;
  std::string capture;
  std::vector<const char*> values;  // items 0.., nullptr for no value
};

TEST(PrintCapturePasses, LinesAndTagsFillTheItems) {
  const std::string eighty(80, 'x');
  const CutCase cases[] = {
      {"CR LF, empty lines not counted",
       Profile("\r\n", false, {{0, "", 0, 0, 101, "A"}, {1, "", 0, 0, 102, "B"}}),
       "A\r\nB\r\n",
       {"A", "B"}},
      {"CR LF, empty lines counted",
       Profile("\r\n", true,
               {{0, "", 0, 0, 101, "A"}, {1, "", 0, 0, 102, "B"}, {2, "", 0, 0, 103, "C"}}),
       "A\r\nB\r\n",
       {"A", nullptr, "B"}},
      {"Pos and Len",
       Profile("\n", false, {{0, "", 8, 4, 101, "W"}}),
       "GROSS:  1234 lb\n",
       {"1234"}},
      {"Pos only, trimmed",
       Profile("\n", false, {{0, "", 8, 0, 101, "W"}}),
       "GROSS:  1234 lb  \n",
       {"1234 lb"}},
      {"whole line, trimmed",
       Profile("\n", false, {{0, "", 0, 0, 101, "W"}}),
       "  GROSS 12 \n",
       {"GROSS 12"}},
      {"Pos past the line gives an empty value",
       Profile("\n", false, {{0, "", 30, 2, 101, "W"}}),
       "short\n",
       {""}},
      {"negative Len gives an empty value",
       Profile("\n", false, {{0, "", 2, -3, 101, "W"}}),
       "abcdef\n",
       {""}},
      {"Len past the end takes the rest",
       Profile("\n", false, {{0, "", 2, 50, 101, "W"}}),
       "abcdef\n",
       {"cdef"}},
      {"last line without delimiter gives nothing",
       Profile("\n", false, {{0, "", 0, 0, 101, "A"}, {1, "", 0, 0, 102, "B"}}),
       "one\ntwo",
       {"one", nullptr}},
      {"high bytes are left out of lines",
       Profile("\n", false, {{0, "", 0, 0, 101, "A"}}),
       "a\xb0"
       "b\xff\n",
       {"ab"}},
      {"two items on one line",
       Profile("\n", false, {{0, "", 0, 3, 101, "A"}, {1, "", 4, 0, 101, "B"}}),
       "ID1 T42\n",
       {"ID1", "T42"}},
      {"Flag 0: bytes before the tag",
       Profile("", false, {{0, "lb", 0, 6, 0, "GROSS"}}),
       "G  1234.5lb\r",
       {"1234.5"}},
      {"Flag 0 reaching before the capture takes what exists",
       Profile("", false, {{0, "lb", 0, 20, 0, "GROSS"}}),
       "12lb",
       {"12"}},
      {"Flag 5: text after the tag up to CR",
       Profile("", false, {{0, "T:", 0, 0, 5, "TRUCK"}}),
       "xx T: 77 AB\rrest",
       {" 77 AB"}},
      {"later match replaces the earlier",
       Profile("", false, {{0, "#", 0, 0, 5, "N"}}),
       "#1\r#2\r",
       {"2"}},
      {"Flag 5 runs 100 bytes without CR: first 80",
       Profile("", false, {{0, "@", 0, 0, 5, "N"}}),
       "@" + std::string(100, 'x'),
       {eighty.c_str()}},
      {"other flags with a tag take nothing",
       Profile("", false, {{0, "lb", 0, 3, 7, "N"}}),
       "12lb",
       {nullptr}},
  };
  for (const CutCase& c : cases) {
    PrintCaptureValues v = Cut(c.capture, c.profile);
    for (size_t j = 0; j < c.values.size(); ++j) {
      if (c.values[j] == nullptr) {
        EXPECT_FALSE(v.HasValue[j]) << c.label << " item " << j;
      } else {
        EXPECT_TRUE(v.HasValue[j]) << c.label << " item " << j;
        EXPECT_EQ(v.Values[j], c.values[j]) << c.label << " item " << j;
      }
    }
  }
}

TEST(PrintCapturePasses, CheckByteCoversSecondThroughFifthLastByte) {
  // STX, "AB", "3F" check digits... the XOR runs over the second byte through the
  // fifth-last of the capture with its NUL: here "AB\r" and nothing of "3F\r\n".
  DevProfileBlock profile = Profile("\r", false, {{0, "", 0, 0, 102, "CHK"}});
  std::string capture =
      "\x02"
      "AB\r3F\r\n";
  PrintCaptureValues v = Cut(capture, profile);
  EXPECT_EQ(v.CheckText, "AB\r");
  EXPECT_EQ(v.CheckByte, 'A' ^ 'B' ^ '\r');
  EXPECT_EQ(v.ReceivedCheck, 0x3F);

  // The watched-file road delivers the plain byte count: five bytes stay out.
  PrintCaptureValues file =
      Cut("\x02"
          "ABCD12345",
          Profile("", false, {}), false);
  EXPECT_EQ(file.CheckText, "ABCD");
}

TEST(PrintCapturePasses, ReceivedCheckReadsHexOfTheLastChkItem) {
  struct Case {
    const char* label;
    std::string capture;
    BYTE expected;
  };
  DevProfileBlock profile =
      Profile("\n", false, {{0, "", 0, 0, 101, "CHK"}, {1, "", 0, 0, 102, "CHK"}});
  const Case cases[] = {
      {"second line decides", "3F\n1a\n", 0x1A},
      {"only the first has a value", "3F\n", 0x3F},
      {"low 8 bits", "x\n1FF\n", 0xFF},
      {"not hexadecimal", "zz\nzz\n", 0},
      {"0x prefix as %x reads it", "x\n0x2b\n", 0x2B},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cut(c.capture, profile).ReceivedCheck, c.expected) << c.label;
  }
  EXPECT_EQ(Cut("3F\n", Profile("\n", false, {{0, "", 0, 0, 101, "chk"}})).ReceivedCheck, 0)
      << "the name compares exactly";
}

TEST(PrintCapturePasses, LogTextAndPointers) {
  DevProfileBlock profile =
      Profile("\n", false, {{0, "", 0, 0, 101, "TRUCK"}, {2, "", 0, 0, 102, "GROSS"}});
  PrintCaptureValues v = Cut("T12\n1500\n", profile);
  EXPECT_EQ(v.LogText(profile), "TRUCK: T12 GROSS: 1500 ");
  const char* ptrs[DevProfileBlock::kItemCount];
  v.Pointers(ptrs);
  EXPECT_STREQ(ptrs[0], "T12");
  EXPECT_EQ(ptrs[1], nullptr);
  EXPECT_STREQ(ptrs[2], "1500");
}

TEST(PrintCapturePasses, OversizedLengthsAndTagsStayInsideTheWorkArea) {
  DevProfileBlock profile = Profile("\n", false, {{0, "\0\0", 0, 0, 5, "Z"}});
  profile.Items[0].TagLen = 300;  // a damaged block: compared as its 2 tag bytes
  BYTE work[kPrintWorkSize];
  std::memset(work, 'a', sizeof work);
  work[kPrintWorkSize - 2] = 0;
  work[kPrintWorkSize - 1] = 0;
  PrintCaptureValues v;
  PrintCaptureLinePass(work, 100000, profile, v);
  PrintCaptureTagPass(work, 100000, profile, v);
  EXPECT_TRUE(v.HasValue[0]);
  EXPECT_EQ(v.Values[0], "");
  EXPECT_EQ(v.CheckText.GetLength(), kPrintWorkSize - 1 - 6);
}

}  // namespace
