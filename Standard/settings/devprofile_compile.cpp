#include "controlstring.h"
#include "devprofile.h"

namespace {

// Decodes `text` into a fixed block field. A text that decodes to more bytes than
// the field holds is cut to the field: the bytes beyond are never written.
template <typename Count, std::size_t N>
void DecodeField(const CString& text, BYTE (&field)[N], Count& count) {
  count = static_cast<Count>(DecodeControlStringInto(text, field, N));
}

// A letter is the first byte of its text; an empty text (or one whose escapes were
// all bad) gives kNoLetter rather than a byte left over from another letter.
BYTE DecodeLetter(const CString& text) {
  BYTE letter = kNoLetter;
  DecodeControlStringInto(text, &letter, 1);
  return letter;
}

}  // namespace

void CDevProfile::Compile(DevProfileBlock& block) const {
  block.OnDemand = OnDemand;
  block.PollInterval = PollInterval;
  DecodeField(Enquiry, block.Enquiry, block.EnquiryLen);
  DecodeField(StartChars, block.StartChars, block.StartLen);
  DecodeField(EndChars, block.EndChars, block.EndLen);
  block.MinLen = MinLen;
  block.MaxLen = MaxLen;
  block.WtStartPos = WtStartPos;
  block.WtEndPos = WtEndPos;
  block.DpOffset = DpOffset;
  for (int i = 0; i < kStatusCount; ++i) {
    block.StatusPos[i] = StatusPos[i];
    block.StatusChar[i] = DecodeLetter(StatusChar[i]);
  }
  for (int i = 0; i < kUnitCount; ++i) {
    block.UnitPos[i] = UnitPos[i];
    block.UnitChar[i] = DecodeLetter(UnitChar[i]);
  }
  for (int i = 0; i < kModeCount; ++i) {
    block.ModePos[i] = ModePos[i];
    block.ModeChar[i] = DecodeLetter(ModeChar[i]);
  }
  for (int i = 0; i < kCommandCount; ++i)
    DecodeField(Commands[i], block.Commands[i], block.CommandLen[i]);
  DecodeField(PrintStart, block.PrintStart, block.PrintStartLen);
  DecodeField(PrintEnd, block.PrintEnd, block.PrintEndLen);
  block.PrintTimeout = PrintTimeout;
  DecodeField(Delimiters, block.Delimiters, block.DelimiterLen);
  block.CountEmpty = CountEmpty;
  for (int i = 0; i < kItemCount; ++i) {
    DevProfileBlockItem& out = block.Items[i];
    DecodeField(Items[i].Tag, out.Tag, out.TagLen);
    out.Pos = Items[i].Pos;
    out.Len = Items[i].Len;
    out.Flag = Items[i].Flag;
    out.Name = Items[i].Name;
  }
  DecodeField(Check, block.Check, block.CheckLen);
  DecodeField(GoodResponse, block.GoodResponse, block.GoodLen);
  DecodeField(BadResponse, block.BadResponse, block.BadLen);
  for (int p = 0; p < kPlatformCount; ++p) {
    block.PlatformStart[p] = static_cast<SHORT>(PlatformStart[p]);
    block.PlatformEnd[p] = static_cast<SHORT>(PlatformEnd[p]);
  }
}
