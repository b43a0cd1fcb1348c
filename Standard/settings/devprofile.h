// A device profile: how one indicator model talks, as the user typed it, its file
// "DevProfiles/<Id>.DDE_Prof", and the compiled block the reading path uses.
#pragma once

#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"

// One print-capture item of the compiled profile.
struct DevProfileBlockItem {
  static constexpr int kTagSize = 2;

  BYTE Tag[kTagSize] = {0, 0};
  SHORT TagLen = 0;  // 0: the item has no tag
  SHORT Pos = 0;
  SHORT Len = 0;
  SHORT Flag = 0;
  CString Name;
};

// The compiled profile, held by value in each document and written once when it
// starts. Byte fields hold raw bytes without terminator; the count beside each says
// how many are valid. The reading path uses it as it is: no decoding per frame.
struct DevProfileBlock {
  static constexpr int kStringSize = 10;
  static constexpr int kCommandSize = 20;
  static constexpr int kStatusCount = 4;
  static constexpr int kUnitCount = 5;
  static constexpr int kModeCount = 3;
  static constexpr int kCommandCount = 15;
  static constexpr int kItemCount = 20;
  static constexpr int kPlatformCount = 3;

  int OnDemand = 0;
  SHORT PollInterval = 0;
  BYTE Enquiry[kStringSize] = {};
  int EnquiryLen = 0;
  BYTE StartChars[kStringSize] = {};
  int StartLen = 0;
  BYTE EndChars[kStringSize] = {};
  int EndLen = 0;
  SHORT MinLen = 0;
  SHORT MaxLen = 0;
  SHORT WtStartPos = 0;
  SHORT WtEndPos = 0;
  int DpOffset = 0;
  SHORT StatusPos[kStatusCount] = {};
  BYTE StatusChar[kStatusCount] = {};
  SHORT UnitPos[kUnitCount] = {};
  BYTE UnitChar[kUnitCount] = {};
  SHORT ModePos[kModeCount] = {};
  BYTE ModeChar[kModeCount] = {};
  BYTE Commands[kCommandCount][kCommandSize] = {};
  int CommandLen[kCommandCount] = {};
  BYTE PrintStart[kStringSize] = {};
  SHORT PrintStartLen = 0;
  BYTE PrintEnd[kStringSize] = {};
  SHORT PrintEndLen = 0;
  SHORT PrintTimeout = 0;
  BYTE Delimiters[kStringSize] = {};
  SHORT DelimiterLen = 0;
  int CountEmpty = 0;
  DevProfileBlockItem Items[kItemCount];
  BYTE Check[kStringSize] = {};
  SHORT CheckLen = 0;
  BYTE GoodResponse[kStringSize] = {};
  SHORT GoodLen = 0;
  BYTE BadResponse[kStringSize] = {};
  SHORT BadLen = 0;
  SHORT PlatformStart[kPlatformCount] = {};
  SHORT PlatformEnd[kPlatformCount] = {};
};

// The letter an empty status, unit or mode text compiles to. Indicators send their
// frames as 7-bit text, so 0xFF never arrives on a 7-bit line and in practice never
// on an 8-bit one; 0x00 would be a poor choice because the parser's work area holds
// a NUL after every frame and zeros beyond it, so a position past the frame's end
// would "find" the letter.
constexpr BYTE kNoLetter = 0xFF;

// The profile folder: DataFolder + "DevProfiles/". The program does not create it.
CString DevProfileFolder();

// A profile's ID names its file: an empty ID, or one holding "..", NUL, '/' or
// '\\', would name no file or one outside the profile folder; the characters a
// Windows file name may not hold (: * ? " < > |) are refused too, so profile
// folders can be copied to and from a Windows installation.
bool IsUsableProfileId(const CString& id);

class CDevProfileItem {
 public:
  void Serialize(CArchive& ar);

  CString Tag;     // control string searched for in the capture
  SHORT Pos = 0;   // line items: start position within the line
  SHORT Len = 0;   // characters to take (0: to the end of the line)
  SHORT Flag = 0;  // 0 bytes before the tag, 5 text after the tag, 101 + n line n
  CString Name;    // item name, taken as typed; "CHK" marks a received check value
};

class CDevProfile {
 public:
  static constexpr int kStatusCount = DevProfileBlock::kStatusCount;
  static constexpr int kUnitCount = DevProfileBlock::kUnitCount;
  static constexpr int kModeCount = DevProfileBlock::kModeCount;
  static constexpr int kCommandCount = DevProfileBlock::kCommandCount;
  static constexpr int kItemCount = DevProfileBlock::kItemCount;
  static constexpr int kPlatformCount = DevProfileBlock::kPlatformCount;
  static constexpr int kSchema = 2;

  CDevProfile();
  CDevProfile(const CDevProfile&) = delete;
  CDevProfile& operator=(const CDevProfile&) = delete;

  // Reads the profile file at `path`. A file that does not open is reported with
  // "Cannot open [%s]" and the record keeps its values. Does not touch Id.
  void Load(const char* path);
  // Both directions, as the archive's mode says. Archive errors are caught here and
  // reported as "Archive Error [%s]"; fields read before the error keep their new values.
  void Serialize(CArchive& ar);
  // The storing half of Serialize without its report: a write that fails raises
  // its CFileException, for a caller that says once which file failed and why.
  void Store(CArchive& ar);
  // Fills every field of `block`. Texts longer than their field are cut to it; an
  // empty letter text compiles to kNoLetter.
  void Compile(DevProfileBlock& block) const;

  // DevProfileFolder() + `id` + ".DDE_Prof".
  static CString FileName(const CString& id);

  CString Id;  // not in the file: whoever loads a profile sets it
  int OnDemand = 0;
  SHORT PollInterval = 500;
  CString Enquiry;
  CString StartChars;
  CString EndChars;
  SHORT MinLen = 4;
  SHORT MaxLen = 24;
  SHORT WtStartPos = 1;
  SHORT WtEndPos = 7;
  int DpOffset = 0;
  SHORT StatusPos[kStatusCount] = {1, 1, 4, 1};
  CString StatusChar[kStatusCount];
  SHORT UnitPos[kUnitCount] = {16, 16, 16, 16, 16};
  CString UnitChar[kUnitCount];
  SHORT ModePos[kModeCount] = {3, 3, 3};
  CString ModeChar[kModeCount];
  CString Commands[kCommandCount];
  CString PrintStart;
  CString PrintEnd;
  SHORT PrintTimeout = 0;
  CString Delimiters;
  int CountEmpty = 0;
  CDevProfileItem Items[kItemCount];
  CString Check;
  CString GoodResponse;
  CString BadResponse;
  int PlatformStart[kPlatformCount] = {0, 0, 0};
  int PlatformEnd[kPlatformCount] = {0, 0, 0};
};
