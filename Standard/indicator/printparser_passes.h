// Cutting one print capture into the 20 item values of the compiled profile, and
// the XOR check byte over it. Pure code over the capture's work area: the document
// copies the capture in, then logs, answers, prints and writes what is found.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"
#include "settings/devprofile.h"

// The work area; a capture is cut to kPrintWorkSize - 1 bytes so its copy with
// the byte after it fits.
constexpr int kPrintWorkSize = 512;
// The most a text-after-tag item takes.
constexpr int kTagTextMax = 80;

struct PrintCaptureValues {
  CString Values[DevProfileBlock::kItemCount];
  bool HasValue[DevProfileBlock::kItemCount] = {};
  CString CheckText;
  BYTE CheckByte = 0;
  BYTE ReceivedCheck = 0;

  // The values for the plug-in: NULL for items that got none.
  void Pointers(const char* (&out)[DevProfileBlock::kItemCount]) const;
  // "Name: value " for each item with a value, in item order.
  CString LogText(const DevProfileBlock& profile) const;
};

// Positions 0..length-1 of work (kPrintWorkSize bytes, zeros past the capture):
// lines cut at the delimiters fill the line items (Flag 101 + line number), and
// the bytes between the first and the fifth-last enter the check byte.
void PrintCaptureLinePass(const BYTE* work, int length, const DevProfileBlock& profile,
                          PrintCaptureValues& out);
// Tag items: Flag 0 takes the Len bytes before the tag, Flag 5 the text after it
// up to a carriage return (at most 80 bytes). Reads stay inside the work area.
void PrintCaptureTagPass(const BYTE* work, int length, const DevProfileBlock& profile,
                         PrintCaptureValues& out);
// The value of the last item named "CHK" that has one, read as a hexadecimal
// number (low 8 bits); 0 when there is none or it does not begin with one.
void PrintCaptureReceivedCheck(const DevProfileBlock& profile, PrintCaptureValues& out);
