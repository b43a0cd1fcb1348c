// The indicator's hot key and the text it types: the wedge template expanded
// with the last weight, typed as key strokes into whatever has the focus.
#include <cstring>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/hotkey_table.h"
#include "indicator/tessmarkdoc.h"
#include "platform/input/keyboard.h"
#include "platform/window/keystate.h"

namespace {

constexpr const char* WedgeUnitNames[] = {"tn", "lb", "kg", "t", "ton"};
constexpr const char* WedgeModeNames[] = {"G", "T", "N"};
// The typed text holds at most this many characters; the rest is dropped.
constexpr int kWedgeMax = 79;

void LogLine(CTessmarkDoc& doc, const char* text) {
  if (auto* view = static_cast<CTessmarkView*>(doc.GetFirstView())) view->LogCtrl.AddLine(text, 1);
}

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The control characters that have keys of their own, whose key codes are the
// characters' own.
bool IsControlKey(unsigned char c) {
  return c == VK_RETURN || c == VK_TAB || c == VK_BACK || c == VK_ESCAPE;
}

// Whether a key types `c`: every printable character (typed as itself), and
// the control characters that have keys of their own.
bool HasKey(unsigned char c) {
  return (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) || IsControlKey(c);
}

void AddKey(std::vector<INPUT>& records, WORD vk, WORD character, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = character;
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (character != 0 ? KEYEVENTF_UNICODE : 0);
  records.push_back(in);
}

}  // namespace

void CTessmarkDoc::RegisterIndicatorHotKey() {
  UINT modifiers = MOD_NOREPEAT;
  if (Settings.HotKeyShift) modifiers |= MOD_SHIFT;
  if (Settings.HotKeyCtrl) modifiers |= MOD_CONTROL;
  if (Settings.HotKeyAlt) modifiers |= MOD_ALT;
  UINT key = 0x41;
  for (const HotKeyEntry& entry : HotKeyTable) {
    if (Settings.HotKey == entry.Name) {
      key = entry.Key;
      break;
    }
  }
  CString line;
  if (RegisterHotKey(GetFirstView(), IndicatorIndex, modifiers, key)) {
    line.Format("Registered hotkey: %s%s%s%s\r\n", Settings.HotKeyShift ? "SHIFT-" : "",
                Settings.HotKeyCtrl ? "CTRL-" : "", Settings.HotKeyAlt ? "ALT-" : "",
                Settings.HotKey.c_str());
  } else {
    line = "Could not register hotkey - another process may have it used already\r\n";
  }
  LogLine(*this, line);
}

void CTessmarkDoc::ReleaseHotKey() {
  if (Settings.HotKeyOn) UnregisterHotKey(GetFirstView(), IndicatorIndex);
}

void CTessmarkDoc::TypeWedgeString() {
  char out[kWedgeMax + 1] = {};
  int n = 0;
  auto add = [&](const char* text) {
    for (; *text != '\0' && n < kWedgeMax; ++text) out[n++] = *text;
  };
  const char* t = Settings.WedgeTemplate;
  while (*t != '\0') {
    const char c = *t++;
    if (c == '*') {
      if (*t == '\0') break;
      const char what = *t++;
      if (what == '*') {
        add("*");
      } else if (what == 'W') {
        add(WeightText);
      } else if (what == 'U') {
        if (UnitIndex >= 0 && UnitIndex <= 4) add(WedgeUnitNames[UnitIndex]);
      } else if (what == 'M') {
        if (ModeIndex >= 0 && ModeIndex <= 2) add(WedgeModeNames[ModeIndex]);
      }
    } else if (c == '%') {
      if (*t == '%') {
        ++t;
        add("%");
        continue;
      }
      // The next two characters (fewer at the end) are taken; the hex digits
      // they start with make the byte, as a "%02X" conversion reads them.
      int value = 0;
      bool digits = true;
      int used = 0;
      for (int taken = 0; taken < 2 && *t != '\0'; ++taken, ++t) {
        const int digit = HexDigit(*t);
        if (digit < 0) digits = false;
        if (digits) {
          value = value * 16 + digit;
          ++used;
        }
      }
      if (used > 0 && value != 0) {
        const char byte[2] = {static_cast<char>(value), '\0'};
        add(byte);
      }
    } else {
      const char one[2] = {c, '\0'};
      add(one);
    }
  }
  ReportUntypable(out);
  TypeString(out);
}

void CTessmarkDoc::ReportUntypable(const char* text) {
  CString codes;
  int count = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (HasKey(byte) || std::strchr(text, *c) != c) continue;
    CString code;
    code.Format(" 0x%02X", byte);
    codes += code;
    ++count;
  }
  if (count == 0 || Settings.WedgeTemplate == untypable_reported_for_) return;
  untypable_reported_for_ = Settings.WedgeTemplate;
  CString line;
  line.Format("Hotkey text: no key types character%s%s, left out\r\n", count > 1 ? "s" : "",
              codes.c_str());
  LogLine(*this, line);
}

int TypeString(const char* text) {
  const size_t n = std::strlen(text);
  std::vector<INPUT> records;
  records.reserve(4 * n + 1);
  bool shift = false;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!HasKey(c)) continue;  // reported by the typing's caller
    const bool capital = c >= 'A' && c <= 'Z';
    // A run of capitals shares one press of Shift.
    if (capital && !shift) {
      AddKey(records, VK_SHIFT, 0, false);
      shift = true;
    } else if (!capital && shift) {
      AddKey(records, VK_SHIFT, 0, true);
      shift = false;
    }
    WORD vk = 0;
    WORD character = 0;
    if (capital || (c >= '0' && c <= '9') || c == ' ' || IsControlKey(c)) {
      vk = c;  // these keys' codes are the characters' own
    } else if (c >= 'a' && c <= 'z') {
      vk = static_cast<WORD>(c - 0x20);  // the letter's key without Shift
    } else {
      character = c;  // typed as the character it is, whichever key has it
    }
    AddKey(records, vk, character, false);
    AddKey(records, vk, character, true);
  }
  if (shift) AddKey(records, VK_SHIFT, 0, true);
  if (records.empty()) return 0;
  return static_cast<int>(SendInput(static_cast<UINT>(records.size()), records.data(),
                                    static_cast<int>(sizeof(INPUT))));
}
