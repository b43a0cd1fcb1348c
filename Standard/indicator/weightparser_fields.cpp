/*
 * Reads one weight frame at the positions of a compiled profile, builds the 20-character display
 * line, and parses a weight number without regard to locale. ReadWeightFrame first settles the
 * shift, a one-position offset then added to every status, unit and mode position and to the
 * weight field's end. BuildDisplayLine takes that shift with the fields read. A position outside
 * the frame matches nothing and copies nothing, so a short frame gives empty fields instead of
 * reads past its end.
 */
#include "weightparser_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// Index 0 stands for no flag, so the table holds one entry more than the profile's status count.
const char* const StatusTexts[DevProfileBlock::kStatusCount + 1] = {"  ", "OC", "BZ", "MO", "CZ"};

namespace {

const char* const DisplayUnitTexts[DevProfileBlock::kUnitCount] = {"TN", "LB", "KG", "t ", "to"};
const char DisplayModeLetters[DevProfileBlock::kModeCount] = {'G', 'T', 'N'};

// A negative or past-the-end position is a miss, never a read.
bool LetterAt(const BYTE* frame, int frame_len, int pos, BYTE letter) {
  return pos >= 0 && pos < frame_len && frame[pos] == letter;
}

// Index of the first letter found at its position, or -1.
template <int N>
int FirstMatch(const BYTE* frame, int frame_len, const SHORT (&pos)[N], const BYTE (&letter)[N],
               int shift) {
  for (int i = 0; i < N; ++i) {
    if (LetterAt(frame, frame_len, pos[i] + shift, letter[i])) return i;
  }
  return -1;
}

// Copies frame[first..last] (both included, clipped to the frame) into text,
// leaving out blanks when asked; stops at 19 characters or a NUL byte.
int CopyField(const BYTE* frame, int frame_len, int first, int last, bool drop_blanks,
              char (&text)[kWeightTextSize]) {
  int n = 0;
  // The last position is clipped to the frame and a negative first position starts at zero, so a
  // field reaching past a short frame keeps only its inside part.
  int end = std::min(last, frame_len - 1);
  for (int i = std::max(first, 0); i <= end && n < kWeightTextSize - 1; ++i) {
    BYTE b = frame[i];
    if (b == 0) break;
    if (drop_blanks && b == ' ') continue;
    text[n++] = static_cast<char>(b);
  }
  text[n] = '\0';
  return n;
}

}  // namespace

void ReadWeightFrame(const BYTE* frame, int frame_len, const DevProfileBlock& profile,
                     WeightFrameFields& out) {
  // Clamped to 0..99 so no position test trusts a length past the work area.
  frame_len = std::clamp(frame_len, 0, kWeightFrameWorkSize - 1);

  out.Shift = 0;
  // The shift is 1 only when the profile asks for it and a '.' lies in [WtStartPos, WtEndPos).
  if (profile.DpOffset) {
    int end = std::min<int>(profile.WtEndPos, frame_len);
    for (int i = std::max<int>(profile.WtStartPos, 0); i < end; ++i) {
      if (frame[i] == '.') {
        out.Shift = 1;
        break;
      }
    }
  }
  const int s = out.Shift;

  for (int i = 0; i < DevProfileBlock::kStatusCount; ++i) {
    out.Flags[i] = LetterAt(frame, frame_len, profile.StatusPos[i] + s, profile.StatusChar[i]);
  }
  out.Unit = FirstMatch(frame, frame_len, profile.UnitPos, profile.UnitChar, s);
  out.Mode = FirstMatch(frame, frame_len, profile.ModePos, profile.ModeChar, s);
  // Only the end of the weight field moves with the shift, so the field takes one byte more when
  // the frame carries a point.
  out.WeightLen =
      CopyField(frame, frame_len, profile.WtStartPos, profile.WtEndPos + s, true, out.WeightText);

  for (int p = 0; p < DevProfileBlock::kPlatformCount; ++p) {
    // A platform whose start and end are both 0 counts as unused and gets an empty text.
    out.PlatformUsed[p] = profile.PlatformStart[p] != 0 || profile.PlatformEnd[p] != 0;
    if (out.PlatformUsed[p]) {
      CopyField(frame, frame_len, profile.PlatformStart[p], profile.PlatformEnd[p], false,
                out.PlatformTexts[p]);
    } else {
      out.PlatformTexts[p][0] = '\0';
    }
  }
}

void BuildDisplayLine(char (&line)[kDisplayLineLength + 1], const char* weight_text, int weight_len,
                      int unit, int mode, int status, int shift) {
  std::memset(line, ' ', kDisplayLineLength);
  line[kDisplayLineLength] = '\0';
  auto put = [&line](int pos, char c) {
    if (pos >= 0 && pos < kDisplayLineLength) line[pos] = c;
  };
  const int n = std::clamp(weight_len, 0, kWeightTextSize - 1);
  // For "12.5", n=4 and w=6: the weight fills positions 2 to 5, the unit 8-9, the mode 11 and the
  // status 13-14, the last three one further right with shift 1.
  const int w = std::max(n, 6);
  for (int i = 0; i < n; ++i) put(w - n + i, weight_text[i]);
  if (unit >= 0 && unit < DevProfileBlock::kUnitCount) {
    put(w + 2 + shift, DisplayUnitTexts[unit][0]);
    put(w + 3 + shift, DisplayUnitTexts[unit][1]);
  }
  if (mode >= 0 && mode < DevProfileBlock::kModeCount) put(w + 5 + shift, DisplayModeLetters[mode]);
  if (status >= 0 && status <= DevProfileBlock::kStatusCount) {
    put(w + 7 + shift, StatusTexts[status][0]);
    put(w + 8 + shift, StatusTexts[status][1]);
  }
}

double ReadWeightNumber(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // from_chars takes a minus but no plus sign.
  if (*text == '+' && text[1] != '-') ++text;
  double value = 0.0;
  // The plus is skipped only when no minus follows it, so "+-1" fails and gives 0.0.
  auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
  if (ec == std::errc::result_out_of_range) {
    // As atof: infinity with the sign for too large, zero for too small.
    const char* e = std::find_if(text, end, [](char c) { return c == 'e' || c == 'E'; });
    // A minus after the exponent means too small, so "1e-400" gives 0.0 and "-1e400" minus
    // infinity.
    const double magnitude = (e != end && e[1] == '-') ? 0.0 : HUGE_VAL;
    return *text == '-' ? -magnitude : magnitude;
  }
  // Text with no number at its start gives 0.0.
  return ec == std::errc() ? value : 0.0;
}
