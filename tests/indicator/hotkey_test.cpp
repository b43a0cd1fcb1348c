// The hot key's registration and the typed wedge text, through a keyboard that
// records what it is asked: the template's expansion, the key records, the log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/window/keystate.h"
#include "support/document_harness.h"

namespace {

using tarvex::test::DocumentHarness;

struct Registration {
  CWnd* wnd;
  int id;
  UINT modifiers;
  UINT vk;
};

// A keyboard that grants each chord once and records what it would type.
class RecordingKeyboard : public KeyboardHost {
 public:
  RecordingKeyboard() { previous_ = SetKeyboardHost(this); }
  ~RecordingKeyboard() override { SetKeyboardHost(previous_); }

  bool RegisterHotKey(CWnd* wnd, int id, UINT modifiers, UINT vk) override {
    for (const Registration& r : held) {
      if ((r.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT) && r.vk == vk) return false;
    }
    held.push_back({wnd, id, modifiers, vk});
    return true;
  }
  bool UnregisterHotKey(CWnd* wnd, int id) override {
    std::erase_if(held, [&](const Registration& r) { return r.wnd == wnd && r.id == id; });
    return true;
  }
  UINT SendInput(UINT count, const INPUT* inputs) override {
    records.assign(inputs, inputs + count);
    return count - refused;
  }

  // What the records type, as "+S" / "-S" for Shift, the key code's character, or "'c'".
  std::string Typed() const {
    std::string s;
    for (const INPUT& in : records) {
      const bool up = in.ki.dwFlags & KEYEVENTF_KEYUP;
      if (in.ki.wVk == VK_SHIFT) {
        s += up ? "-S " : "+S ";
      } else if (!up) {
        s += (in.ki.dwFlags & KEYEVENTF_UNICODE) ? "'" + std::string(1, char(in.ki.wScan)) + "' "
                                                 : std::string(1, char(in.ki.wVk)) + " ";
      }
    }
    return s;
  }

  std::vector<Registration> held;
  std::vector<INPUT> records;
  UINT refused = 0;

 private:
  KeyboardHost* previous_;
};

struct WedgeCase {
  const char* name;
  const char* wedge_template;
  const char* typed;  // see Typed()
};

class WedgeTyping : public testing::TestWithParam<WedgeCase> {};

TEST_P(WedgeTyping, ExpandsAndTypesEachCharacterAsItself) {
  RecordingKeyboard keyboard;
  DocumentHarness h;
  std::strcpy(h.doc.WeightText, "123.4");
  h.doc.UnitIndex = 1;
  h.doc.ModeIndex = 2;
  h.doc.Settings.WedgeTemplate = GetParam().wedge_template;
  h.doc.TypeWedgeString();
  EXPECT_EQ(keyboard.Typed(), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Templates, WedgeTyping,
                         testing::Values(
                             // "." is typed as the character, not as the key whose code is 0x2E.
                             WedgeCase{"WeightAndEnter", "*W%0D", "1 2 3 '.' 4 \r "},
                             WedgeCase{"UnitModeAndPercent", "ID%%*U*M",
                                       "+S I D -S '%' L B +S N -S "},
                             WedgeCase{"StarPair", "**W", "'*' +S W -S "},
                             WedgeCase{"UnknownKeyDropped", "*X*W", "1 2 3 '.' 4 "},
                             WedgeCase{"HexBytes", "%41%62", "+S A -S B "},
                             WedgeCase{"HexStopsAtNonDigitLastPercentAddsNothing", "%9z%", "\t "},
                             WedgeCase{"ZeroAndNonHexAddNothing", "a%00b%zzc*", "A B C "},
                             WedgeCase{"TabAndMinus", "-*W%09", "'-' 1 2 3 '.' 4 \t "},
                             WedgeCase{"BackSpaceAndEscapeKeys", "1%082%1B", "1 \b 2 \x1b "},
                             // A character no key types leaves the Shift run whole.
                             WedgeCase{"NoKeyLeftOut", "A%07B%7F%85c", "+S A B -S C "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WedgeTyping, CharactersWithoutKeyAreReportedOncePerTemplate) {
  RecordingKeyboard keyboard;
  DocumentHarness h;
  h.doc.Settings.WedgeTemplate = "%07*W%0A%07";
  std::strcpy(h.doc.WeightText, "5");
  h.doc.TypeWedgeString();
  h.doc.TypeWedgeString();
  EXPECT_EQ(keyboard.Typed(), "5 ");
  EXPECT_EQ(h.LogLines(),
            std::vector<std::string>{"Hotkey text: no key types characters 0x07 0x0A, left out"});
  // Another template is said again; one that every key types says nothing.
  h.doc.Settings.WedgeTemplate = "*W%7F";
  h.doc.TypeWedgeString();
  h.doc.Settings.WedgeTemplate = "*W%1B";
  h.doc.TypeWedgeString();
  EXPECT_EQ(h.LogLines().size(), 2u);
  EXPECT_EQ(h.LogLines().back(), "Hotkey text: no key types character 0x7F, left out");
}

TEST(WedgeTyping, LongTemplateKeepsItsFirst79Characters) {
  RecordingKeyboard keyboard;
  DocumentHarness h;
  h.doc.Settings.WedgeTemplate = std::string(80, '7').c_str();
  h.doc.TypeWedgeString();
  EXPECT_EQ(keyboard.records.size(), 79u * 2);
}

TEST(TypeString, RunOfCapitalsSharesOneShiftAndCountsWhatWentIn) {
  RecordingKeyboard keyboard;
  EXPECT_EQ(TypeString("AbC"), 10);
  EXPECT_EQ(keyboard.Typed(), "+S A -S B +S C -S ");
  EXPECT_EQ(TypeString("ABC"), 8);
  keyboard.refused = 3;  // input blocked part way
  EXPECT_EQ(TypeString("ABC"), 5);
}

TEST(HotKey, RegistersTheChordAndLogsIt) {
  RecordingKeyboard keyboard;
  DocumentHarness h;
  h.doc.IndicatorIndex = 5;
  h.doc.Settings.HotKeyOn = 1;
  h.doc.Settings.HotKeyShift = 1;
  h.doc.Settings.HotKeyCtrl = 0;
  h.doc.Settings.HotKeyAlt = 0;
  h.doc.Settings.HotKey = "F5";
  h.doc.RegisterIndicatorHotKey();
  ASSERT_EQ(keyboard.held.size(), 1u);
  EXPECT_EQ(keyboard.held[0].wnd, &h.view);
  EXPECT_EQ(keyboard.held[0].id, 5);
  EXPECT_EQ(keyboard.held[0].modifiers, 0x4004u);
  EXPECT_EQ(keyboard.held[0].vk, 0x74u);
  EXPECT_EQ(h.LogLines(), std::vector<std::string>{"Registered hotkey: SHIFT-F5"});

  // A second start (a TCP reconnection) cannot have the chord again; the first stays.
  h.doc.RegisterIndicatorHotKey();
  EXPECT_EQ(h.LogLines().back(),
            "Could not register hotkey - another process may have it used already");
  EXPECT_EQ(keyboard.held.size(), 1u);

  h.doc.ReleaseHotKey();
  EXPECT_TRUE(keyboard.held.empty());
}

struct ChordCase {
  const char* name;
  int shift, ctrl, alt;
  const char* key;
  UINT modifiers;
  UINT vk;
  const char* logged;
  friend void PrintTo(const ChordCase& c, std::ostream* os) { *os << c.name; }
};

class HotKeyChords : public testing::TestWithParam<ChordCase> {};

// Each modifier alone, so that one taken for another shows.
TEST_P(HotKeyChords, RegistersTheModifiersTheSettingsName) {
  RecordingKeyboard keyboard;
  DocumentHarness h;
  h.doc.Settings.HotKeyOn = 1;
  h.doc.Settings.HotKeyShift = GetParam().shift;
  h.doc.Settings.HotKeyCtrl = GetParam().ctrl;
  h.doc.Settings.HotKeyAlt = GetParam().alt;
  h.doc.Settings.HotKey = GetParam().key;
  h.doc.RegisterIndicatorHotKey();
  ASSERT_EQ(keyboard.held.size(), 1u);
  EXPECT_EQ(keyboard.held[0].modifiers, GetParam().modifiers);
  EXPECT_EQ(keyboard.held[0].vk, GetParam().vk);
  EXPECT_EQ(h.LogLines(), std::vector<std::string>{GetParam().logged});
}

INSTANTIATE_TEST_SUITE_P(Chords, HotKeyChords,
                         testing::Values(ChordCase{"CtrlAlone", 0, 1, 0, "F1", 0x4002, 0x70,
                                                   "Registered hotkey: CTRL-F1"},
                                         ChordCase{"AltAlone", 0, 0, 1, "Pause", 0x4001, 0x13,
                                                   "Registered hotkey: ALT-Pause"},
                                         ChordCase{"AllThree", 1, 1, 1, "PrtScr", 0x4007, 0x2C,
                                                   "Registered hotkey: SHIFT-CTRL-ALT-PrtScr"},
                                         ChordCase{"NoModifier", 0, 0, 0, "Z", 0x4000, 0x5A,
                                                   "Registered hotkey: Z"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HotKey, DefaultsAndUnknownKeyName) {
  RecordingKeyboard keyboard;
  DocumentHarness h;
  h.doc.Settings.HotKeyOn = 1;  // the record's own chord: Ctrl+Alt+W
  h.doc.RegisterIndicatorHotKey();
  h.doc.Settings.HotKey = "w";  // names compare with case: no row, so the key "A"
  h.doc.RegisterIndicatorHotKey();
  ASSERT_EQ(keyboard.held.size(), 2u);
  EXPECT_EQ(keyboard.held[0].modifiers, 0x4003u);
  EXPECT_EQ(keyboard.held[0].vk, 0x57u);
  EXPECT_EQ(keyboard.held[1].vk, 0x41u);
  EXPECT_EQ(h.LogLines(), (std::vector<std::string>{"Registered hotkey: CTRL-ALT-W",
                                                    "Registered hotkey: CTRL-ALT-w"}));
}

}  // namespace
