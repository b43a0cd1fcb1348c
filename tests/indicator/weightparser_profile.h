// Compiled profiles for the parser tests: the built-in one as the profile
// record compiles it, and layouts derived from it.
#pragma once

#include <cstring>
#include <string>

#include "settings/devprofile.h"

namespace tarvex::test {

// The built-in profile as it compiles: weight 1..7, status letters O U M Z at
// 1 1 4 1, unit letters t l k x z at 16, mode letters G T N at 3.
inline DevProfileBlock DefaultProfileBlock() {
  DevProfileBlock b;
  CDevProfile().Compile(b);
  return b;
}

// An SMA-style layout: LF, status at 1, mode at 3, motion at 4, a 10-character
// weight at 6..15, the unit at 16, CR.
inline DevProfileBlock SmaProfileBlock() {
  DevProfileBlock b = DefaultProfileBlock();
  b.WtStartPos = 6;
  b.WtEndPos = 15;
  return b;
}

// LF, status, blank, mode, motion, blank, the weight right-aligned in 10, the
// 3-character unit, CR (left off when asked).
inline std::string SmaFrame(char status, char mode, char motion, const std::string& weight,
                            const std::string& unit, bool with_end = true) {
  std::string f = "\n";
  f += status;
  f += ' ';
  f += mode;
  f += motion;
  f += ' ';
  f += std::string(10 - weight.size(), ' ') + weight + unit;
  if (with_end) f += '\r';
  return f;
}

// Sets print-capture delimiters and responses from plain strings.
inline void SetBytes(BYTE (&field)[DevProfileBlock::kStringSize], SHORT& len,
                     const std::string& s) {
  len = static_cast<SHORT>(s.size());
  std::memcpy(field, s.data(), s.size());
}

}  // namespace tarvex::test
