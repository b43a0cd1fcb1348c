// Reading the fields of one fixed-format weight frame at the positions of the
// compiled profile, and building the 20-character display line. Pure code over
// bytes: the document applies what is read to its state and its DDE items.
#pragma once

#include "platform/core/wintypes.h"
#include "settings/devprofile.h"

// The parser's work area; frames of this length or more are dropped.
constexpr int kWeightFrameWorkSize = 100;
// Text fields hold 19 characters and a NUL.
constexpr int kWeightTextSize = 20;
constexpr int kDisplayLineLength = 20;

struct WeightFrameFields {
  int Shift = 0;  // 1 when the profile's decimal-point offset applies to this frame
  int Flags[DevProfileBlock::kStatusCount] = {};
  int Unit = -1;  // first unit letter found, -1 when none
  int Mode = -1;  // first mode letter found, -1 when none
  char WeightText[kWeightTextSize] = {};
  int WeightLen = 0;
  bool PlatformUsed[DevProfileBlock::kPlatformCount] = {};
  char PlatformTexts[DevProfileBlock::kPlatformCount][kWeightTextSize] = {};
};

// frame holds frame_len bytes (the frame without its NUL), frame_len below
// kWeightFrameWorkSize. A position outside them reads nothing: a letter there never
// matches and a text field keeps only the characters that lie inside. Texts are
// cut to 19 characters.
void ReadWeightFrame(const BYTE* frame, int frame_len, const DevProfileBlock& profile,
                     WeightFrameFields& out);

// Refills line (20 characters and a NUL): the weight text right-aligned in at
// least 6 positions, two blanks, the unit text, a blank, the mode letter, a blank,
// the status text; the last three fields one further right when shift is 1.
// Whatever would stand past the 20th position is left out.
void BuildDisplayLine(char (&line)[kDisplayLineLength + 1], const char* weight_text, int weight_len,
                      int unit, int mode, int status, int shift);

// The number at the start of text as atof reads it in the C locale (leading
// white space, a sign, digits with a point; 0.0 when there is none), whatever
// locale the window toolkit has set.
double ReadWeightNumber(const char* text);

// "  ", "OC", "BZ", "MO", "CZ": index 0 for no flag, else the first set flag.
extern const char* const StatusTexts[DevProfileBlock::kStatusCount + 1];
