// Hot keys and typing on a real X server: text typed into a focused window of
// this process, a chord pressed through XTest reaching the indicator's view,
// a chord another client holds, and the weight of a pty indicator typed whole.
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../indicator/weightparser_profile.h"
#include "indicator/tessmarkdoc.h"
#include "platform/qt/keyboard_x11.h"
#include "support/at_scope_end.h"
#include "support/document_harness.h"
#include "support/manual_clock.h"
#include "support/pty_pair.h"
#include "support/qt_test_main.h"

namespace {

// The key a key-press event pressed; 0 for any other event.
int PressedKey(const QEvent* event) {
  return event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent*>(event)->key() : 0;
}

}  // namespace

// X headers define None, Bool, Status and KeyPress: they come last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tarvex::test::DocumentHarness;

// Runs Qt's events until `done` or the time-out.
template <typename F>
bool QtUntil(F done, std::chrono::milliseconds timeout = 3000ms) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// A window of this process that has the keyboard focus and keeps what is typed
// into it, and the keys pressed in it.
class TypingTarget : public QObject {
 public:
  TypingTarget() {
    edit.resize(400, 200);
    edit.installEventFilter(this);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QtUntil([&] { return QApplication::focusWidget() == &edit; });
  }
  QString Text() const { return edit.toPlainText(); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (const int key = PressedKey(event)) keys.push_back(key);
    return false;
  }
  std::vector<int> keys;  // Qt::Key of each press
  bool WaitFor(const QString& want) {
    return QtUntil([&] { return Text() == want; }) ||
           (QtUntil([] { return false; }, 200ms), Text() == want);
  }
  QPlainTextEdit edit;
};

// Another X client: presses keys the way a user's keyboard does.
class OtherClient {
 public:
  OtherClient() : display(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display) XCloseDisplay(display);
  }
  void Key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
    XSync(display, False);
  }
  void Chord(std::vector<KeySym> keys) {
    for (KeySym k : keys) Key(k, true);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) Key(*k, false);
  }
  Display* display;
};

struct TypedCase {
  const char* name;
  const char* text;
  const char* shown;  // what the window holds afterwards (UTF-8)
};

class Typing : public testing::TestWithParam<TypedCase> {};

TEST_P(Typing, WindowWithTheFocusReceivesTheTextExactly) {
  TypingTarget target;
  ASSERT_EQ(QApplication::focusWidget(), &target.edit) << "the target has no focus";
  const int events = TypeString(GetParam().text);
  EXPECT_GT(events, 0);
  EXPECT_TRUE(target.WaitFor(QString::fromUtf8(GetParam().shown))) << target.Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Typing,
    testing::Values(TypedCase{"WeightAndEnter", "  1234.5\r", "  1234.5\n"},
                    TypedCase{"NegativeWeight", "-12.5 kg\r", "-12.5 kg\n"},
                    TypedCase{"Capitals", "GROSS Net TARE", "GROSS Net TARE"},
                    TypedCase{"PunctuationAndTab", "100%\t#7 (a+b)=c;", "100%\t#7 (a+b)=c;"},
                    TypedCase{"BackSpaceErases", "12\b34\b\b5", "15"},
                    // Characters the keyboard map lacks go through spare keys.
                    TypedCase{"WithoutKeys", "caf\xE9 \xB5g", "caf\xC3\xA9 \xC2\xB5g"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Typing, LongWedgeTemplateTypesItsFirst79Characters) {
  TypingTarget target;
  DocumentHarness h;
  std::string tmpl;
  for (int i = 0; i < 9; ++i) tmpl += "Abc-%25.789";  // 99 characters, 9 of them escapes
  h.doc.Settings.WedgeTemplate = tmpl.c_str();
  h.doc.TypeWedgeString();
  std::string want;
  for (int i = 0; i < 9; ++i) want += "Abc-%.789";
  want.resize(79);
  EXPECT_TRUE(target.WaitFor(QString::fromStdString(want))) << target.Text().toStdString();
}

TEST(Typing, WedgeControlCharactersTypeTheirKeysAndOneWithoutKeyIsSaid) {
  TypingTarget target;
  DocumentHarness h;
  std::strcpy(h.doc.WeightText, "12");
  h.doc.Settings.WedgeTemplate = "*W%08%1B%07x";
  h.doc.TypeWedgeString();
  EXPECT_TRUE(target.WaitFor("1x")) << target.Text().toStdString();
  EXPECT_EQ(target.keys,
            (std::vector<int>{Qt::Key_1, Qt::Key_2, Qt::Key_Backspace, Qt::Key_Escape, Qt::Key_X}));
  EXPECT_EQ(h.LogLines(),
            std::vector<std::string>{"Hotkey text: no key types character 0x07, left out"});
}

// Another X client's window with the keyboard focus: what reaches it is read
// only when the test says, with the key map of that moment.
class OtherWindow {
 public:
  OtherWindow() : display(XOpenDisplay(nullptr)) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent e{}; e.type != MapNotify;) XNextEvent(display, &e);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
  }
  ~OtherWindow() {
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  // The characters of the keys pressed so far (Latin-1 key symbols are the
  // characters' own codes).
  std::string Read() {
    std::string text;
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MappingNotify) XRefreshKeyboardMapping(&e.xmapping);
      if (e.type != KeyPress) continue;
      char bytes[8];
      KeySym sym = NoSymbol;
      XLookupString(&e.xkey, bytes, sizeof bytes, &sym, nullptr);
      text += sym > 0 && sym <= 0xFF ? static_cast<char>(sym) : '?';
    }
    return text;
  }
  Display* display;
  Window window;
};

// Characters without a key go through spare keys that stay bound a while after
// a typing, for the receiver to read them: a second and a third typing soon
// after must neither take the first one's keys nor lose their own to its
// time-out. The keyboard runs on a clock the test moves: the first two
// typings' time is up before the third is made, and the keys go back once the
// third's is up too.
TEST(Typing, SpareKeysOfQuickTypingsStayBoundUntilTheLastIsRead) {
  OtherWindow receiver;
  tarvex::test::ManualClock clock;
  const std::unique_ptr<KeyboardHost> keyboard = MakeX11Keyboard(clock);
  ASSERT_NE(keyboard, nullptr);
  KeyboardHost* const usual = SetKeyboardHost(keyboard.get());
  tarvex::test::AtScopeEnd restore([usual] { SetKeyboardHost(usual); });
  TypeString("\xE9");  // é
  TypeString("\xB5");  // µ, at once
  // Their time runs out while Qt's events wait.
  clock.Advance(1s);
  TypeString("\xE7");  // ç
  // Any time-out that is due goes off.
  ASSERT_TRUE(QtUntil([&] { return clock.Settled(); }));
  EXPECT_EQ(receiver.Read(), "\xE9\xB5\xE7");
  clock.Advance(1s);
  ASSERT_TRUE(QtUntil([&] { return clock.Settled(); }));
  Display* fresh = XOpenDisplay(nullptr);
  ASSERT_NE(fresh, nullptr);
  for (const KeySym sym : {0xE9, 0xB5, 0xE7}) {
    EXPECT_EQ(XKeysymToKeycode(fresh, sym), 0) << "still bound: " << sym;
  }
  XCloseDisplay(fresh);
}

// A window that records the hot-key messages posted to it.
class HotKeyWindow : public CWnd {
 public:
  HotKeyWindow() { SetHost(tarvex::test::TestWindowSystem()); }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_HOTKEY) presses.push_back({wp, lp});
    return 0;
  }
  std::vector<std::pair<WPARAM, LPARAM>> presses;
};

TEST(HotKey, ChordPostsOncePerPressAlsoWithNumLockAndNotWhileHeld) {
  HotKeyWindow window;
  OtherClient user;
  ASSERT_TRUE(RegisterHotKey(&window, 7, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'W'));
  user.Chord({XK_Control_L, XK_Alt_L, XK_w});
  ASSERT_TRUE(QtUntil([&] { return window.presses.size() == 1; }));
  EXPECT_EQ(window.presses[0].first, 7u);
  EXPECT_EQ(window.presses[0].second, static_cast<LPARAM>(('W' << 16) | MOD_CONTROL | MOD_ALT));

  // With Num Lock on.
  user.Key(XK_Num_Lock, true);
  user.Key(XK_Num_Lock, false);
  user.Chord({XK_Control_L, XK_Alt_L, XK_w});
  EXPECT_TRUE(QtUntil([&] { return window.presses.size() == 2; }));
  user.Key(XK_Num_Lock, true);
  user.Key(XK_Num_Lock, false);

  // Held past the keyboard's repeat delay: still one press.
  user.Key(XK_Control_L, true);
  user.Key(XK_Alt_L, true);
  user.Key(XK_w, true);
  QtUntil([] { return false; }, 900ms);
  user.Key(XK_w, false);
  user.Key(XK_Alt_L, false);
  user.Key(XK_Control_L, false);
  QtUntil([] { return false; }, 100ms);
  EXPECT_EQ(window.presses.size(), 3u);

  // The same chord twice, or the same id twice, is refused; the first keeps working.
  HotKeyWindow other;
  EXPECT_FALSE(RegisterHotKey(&other, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'W'));
  EXPECT_FALSE(RegisterHotKey(&window, 7, MOD_SHIFT, 'Q'));
  user.Chord({XK_Control_L, XK_Alt_L, XK_w});
  EXPECT_TRUE(QtUntil([&] { return window.presses.size() == 4; }));

  ASSERT_TRUE(UnregisterHotKey(&window, 7));
  user.Chord({XK_Control_L, XK_Alt_L, XK_w});
  QtUntil([] { return false; }, 200ms);
  EXPECT_EQ(window.presses.size(), 4u);
}

TEST(HotKey, ChordHeldByAnotherClientIsReportedAndTheStartGoesOn) {
  OtherClient holder;
  const Window root = DefaultRootWindow(holder.display);
  XGrabKey(holder.display, XKeysymToKeycode(holder.display, XK_q), ControlMask | Mod1Mask, root,
           False, GrabModeAsync, GrabModeAsync);
  XSync(holder.display, False);

  DocumentHarness h;
  h.doc.Settings.HotKeyOn = 1;
  h.doc.Settings.HotKey = "Q";
  h.doc.RegisterIndicatorHotKey();
  EXPECT_EQ(h.LogLines(),
            std::vector<std::string>{
                "Could not register hotkey - another process may have it used already"});
  h.doc.Settings.HotKey = "W";
  h.doc.RegisterIndicatorHotKey();
  EXPECT_EQ(h.LogLines().back(), "Registered hotkey: CTRL-ALT-W");
  h.doc.ReleaseHotKey();
}

// The whole way: a pty indicator's weight, the hot key pressed, the view's
// wait for the keys to be let go, the text typed into the focused window.
class HotKeyWeight : public testing::Test {
 protected:
  void Start(unsigned timer_scale) {
    h = std::make_unique<DocumentHarness>(timer_scale);
    h->view.parse = true;
    h->doc.ProfileBlock = tarvex::test::SmaProfileBlock();
    h->doc.Settings.Port = pty.slave_path().c_str();
    h->doc.Settings.HotKeyOn = 1;  // Ctrl+Alt+W
    h->doc.ConnType = 0;
    ASSERT_TRUE(h->doc.StartCommunications());
    ASSERT_EQ(h->LogLines().front(), "Registered hotkey: CTRL-ALT-W");
  }
  void TearDown() override {
    if (h) h->doc.ReleaseHotKey();
  }
  // Runs the document's loop and Qt's together.
  bool Run(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms) {
    return h->loop.RunUntil(
        [&] {
          QApplication::processEvents(QEventLoop::AllEvents, 5);
          return done();
        },
        timeout);
  }

  tarvex::test::PtyPair pty;
  TypingTarget target;
  OtherClient user;
  std::unique_ptr<DocumentHarness> h;
};

TEST_F(HotKeyWeight, TypesTheWeightOnceTheKeysAreUp) {
  Start(1);
  ASSERT_TRUE(pty.Write(tarvex::test::SmaFrame(' ', 'G', ' ', "1234.5", " kg")));
  ASSERT_TRUE(Run([&] { return std::string(h->doc.WeightText) == "1234.5"; }));
  user.Chord({XK_Control_L, XK_Alt_L, XK_w});
  EXPECT_TRUE(Run([&] { return target.Text() == "1234.5\n"; })) << target.Text().toStdString();
  EXPECT_EQ(h->view.Count(ViewCall::TypeWedgeString), 1);
}

TEST_F(HotKeyWeight, MotionHoldsTheTypingBackAndGivesUp) {
  Start(100);  // the 100 ms ticks take 1 ms
  ASSERT_TRUE(pty.Write(tarvex::test::SmaFrame(' ', 'G', ' ', "1234.5", " kg")));
  ASSERT_TRUE(Run([&] { return std::string(h->doc.WeightText) == "1234.5"; }));
  h->doc.StatusIndex = 3;  // in motion
  user.Chord({XK_Control_L, XK_Alt_L, XK_w});
  ASSERT_TRUE(Run([&] { return h->view.Count(ViewCall::StartSpeaking) >= 1; }));
  EXPECT_TRUE(Run([&] { return !h->loop.TimerArmed(&h->view, TIMER_HOT_KEY); }))
      << "gives up after 100 ticks";
  EXPECT_EQ(h->view.Count(ViewCall::TypeWedgeString), 0);
  EXPECT_EQ(target.Text(), "");
}

}  // namespace
