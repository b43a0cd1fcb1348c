/*
 * Checks that CString formats past 600 characters and clamps its slices. It also covers case-blind
 * comparison, the searches, and a string built with an explicit length keeping every byte it was
 * given.
 */
#include "platform/core/cstring.h"

#include <gtest/gtest.h>

TEST(CString, FormatGrowsPastItsSmallBuffer) {
  CString s;
  s.Format("%s-%d", std::string(600, 'a').c_str(), 42);
  EXPECT_EQ(s.GetLength(), 603);
  EXPECT_EQ(s.Right(3), "-42");
}

TEST(CString, SlicesClampToTheString) {
  CString s("COM12");
  EXPECT_EQ(s.Left(3), "COM");
  EXPECT_EQ(s.Mid(3), "12");
  EXPECT_EQ(s.Mid(9), "");
  EXPECT_EQ(s.Right(10), "COM12");
  // A negative count gives an empty string rather than failing.
  EXPECT_EQ(s.Left(-1), "");
}

TEST(CString, CompareNoCaseAndFind) {
  EXPECT_EQ(CString("tcp/ip").CompareNoCase("TCP/IP"), 0);
  EXPECT_NE(CString("File").CompareNoCase("Files"), 0);
  EXPECT_EQ(CString("a.b.c").ReverseFind('.'), 3);
  EXPECT_EQ(CString("abc").Find("c"), 2);
  EXPECT_EQ(CString("abc").Find('z'), -1);
}

TEST(CString, KeepsEmbeddedBytes) {
  CString s("\x01\xFFz", 3);
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(static_cast<unsigned char>(s[1]), 0xFF);
}
