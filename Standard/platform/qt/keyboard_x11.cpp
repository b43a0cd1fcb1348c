#include "keyboard_x11.h"

#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "../core/system_error.h"
#include "../core/timer_clock.h"
#include "../input/keyboard.h"
#include "../window/keystate.h"
#include "../window/wnd.h"

// X headers define None, Bool, Status, KeyPress: they come last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The virtual-key codes the program registers as hot keys or types, as X key
// symbols: letters as their small letters (Shift comes from its own record).
struct KeyRange {
  WORD first_vk;
  WORD last_vk;
  KeySym first_sym;
};
constexpr KeyRange kKeyTable[] = {
    {'A', 'Z', XK_a},
    {'0', '9', XK_0},
    {0x70, 0x7B, XK_F1},  // F1 .. F12
    {VK_BACK, VK_BACK, XK_BackSpace},
    {VK_TAB, VK_TAB, XK_Tab},
    {VK_ESCAPE, VK_ESCAPE, XK_Escape},
    {VK_RETURN, VK_RETURN, XK_Return},
    {0x13, 0x13, XK_Pause},
    {0x20, 0x20, XK_space},
    {0x2C, 0x2C, XK_Print},
    {VK_SHIFT, VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, VK_CONTROL, XK_Control_L},
    {VK_MENU, VK_MENU, XK_Alt_L},
};

KeySym SymOfVk(WORD vk) {
  for (const KeyRange& r : kKeyTable) {
    if (vk >= r.first_vk && vk <= r.last_vk) return r.first_sym + (vk - r.first_vk);
  }
  return NoSymbol;
}

// The lock keys a grab must also cover, or the chord fails while they are on.
constexpr unsigned kLockVariants[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};
constexpr unsigned kChordMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Set by the error handler while a grab is tried; the UI thread alone grabs.
int grab_error = 0;
int TrapError(Display*, XErrorEvent* error) {
  grab_error = error->error_code;
  return 0;
}

unsigned XModifiers(UINT modifiers) {
  return ((modifiers & MOD_SHIFT) ? ShiftMask : 0) | ((modifiers & MOD_CONTROL) ? ControlMask : 0) |
         ((modifiers & MOD_ALT) ? Mod1Mask : 0) | ((modifiers & MOD_WIN) ? Mod4Mask : 0);
}

// How long spare keys stay bound after the last typing.
constexpr std::chrono::milliseconds kSpareKeyHold{500};

class X11Keyboard : public KeyboardHost, public QAbstractNativeEventFilter {
 public:
  X11Keyboard(Display* display, TimerClock& clock) : display_(display), clock_(clock) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
    qGuiApp->installNativeEventFilter(this);
    // One timer for all typings, armed anew by each: the spare keys stay bound
    // until the last typing's keys have been read.
    unbind_timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (unbind_timer_ < 0) {
      // The keys it binds then stay bound: keys the map left empty, harmless.
      std::fprintf(stderr, "Hotkey text: cannot make the timer that gives spare keys back: %s\n",
                   ErrnoText(errno).c_str());
      return;
    }
    unbind_notifier_ = new QSocketNotifier(unbind_timer_, QSocketNotifier::Read, qGuiApp);
    QObject::connect(unbind_notifier_, &QSocketNotifier::activated, [this] {
      std::uint64_t expirations;
      while (::read(unbind_timer_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
      }
      UnbindSpares();
    });
  }
  ~X11Keyboard() override {
    if (unbind_timer_ >= 0) {
      delete unbind_notifier_;
      clock_.Arm(unbind_timer_, TimerClock::time_point::max());
      ::close(unbind_timer_);
    }
    UnbindSpares();
  }
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  bool RegisterHotKey(CWnd* wnd, int id, UINT modifiers, UINT vk) override {
    const KeyCode code = XKeysymToKeycode(display_, SymOfVk(static_cast<WORD>(vk)));
    const unsigned mods = XModifiers(modifiers);
    if (code == 0) return false;
    for (const HotKey& k : keys_) {
      if ((k.wnd == wnd && k.id == id) || (k.code == code && k.mods == mods)) return false;
    }
    const Window root = DefaultRootWindow(display_);
    XSync(display_, False);
    grab_error = 0;
    auto previous = XSetErrorHandler(&TrapError);
    for (unsigned lock : kLockVariants) {
      XGrabKey(display_, code, mods | lock, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (grab_error != 0) {
      // Another client has the chord: what this client did grab goes back.
      Ungrab(code, mods);
      return false;
    }
    keys_.push_back({wnd, id, modifiers, vk, code, mods, false});
    return true;
  }

  bool UnregisterHotKey(CWnd* wnd, int id) override {
    for (auto k = keys_.begin(); k != keys_.end(); ++k) {
      if (k->wnd == wnd && k->id == id) {
        Ungrab(k->code, k->mods);
        keys_.erase(k);
        return true;
      }
    }
    return false;
  }

  UINT SendInput(UINT count, const INPUT* inputs) override {
    if (!xtest_) return 0;
    // Characters the keyboard map has no key for are bound to spare keys, all
    // of a typing at once (one at a time loses characters), and stay bound
    // while typings follow each other.
    std::vector<KeySym> missing;
    for (UINT i = 0; i < count; ++i) {
      const KeySym sym = CharacterSym(inputs[i]);
      if (sym == NoSymbol || SpareFor(sym) != 0 || XKeysymToKeycode(display_, sym) != 0) continue;
      if (std::find(missing.begin(), missing.end(), sym) == missing.end()) missing.push_back(sym);
    }
    if (!missing.empty()) BindSpares(missing);

    UINT sent = 0;
    bool shift_held = false;
    for (UINT i = 0; i < count; ++i) {
      const KEYBDINPUT& k = inputs[i].ki;
      const bool down = !(k.dwFlags & KEYEVENTF_KEYUP);
      if (inputs[i].type != INPUT_KEYBOARD) continue;
      if (k.dwFlags & KEYEVENTF_UNICODE) {
        const KeySym sym = CharacterSym(inputs[i]);
        KeyCode code = sym == NoSymbol ? 0 : SpareFor(sym);
        if (code == 0 && sym != NoSymbol) code = XKeysymToKeycode(display_, sym);
        if (code == 0) continue;
        // Shift only where the key has the character on its shifted level.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym &&
                             XkbKeycodeToKeysym(display_, code, 0, 1) == sym && !shift_held;
        const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
        if (shifted && down) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, down, CurrentTime);
        if (shifted && !down) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
      } else {
        const KeyCode code = XKeysymToKeycode(display_, SymOfVk(k.wVk));
        if (code == 0) continue;
        if (k.wVk == VK_SHIFT) shift_held = down;
        XTestFakeKeyEvent(display_, code, down, CurrentTime);
      }
      ++sent;
    }
    XSync(display_, False);
    // The receiving program, maybe this one, reads the keys only once it runs
    // again: the spare bindings stay until it has had the time to.
    if (!bound_.empty() && unbind_timer_ >= 0) {
      clock_.Arm(unbind_timer_, clock_.Now() + kSpareKeyHold);
    }
    return sent;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const int kind = event->response_type & ~0x80;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    const unsigned mods = key->state & kChordMask;
    for (HotKey& k : keys_) {
      if (k.code != key->detail) continue;
      if (kind == XCB_KEY_RELEASE) {
        k.down = false;
        continue;
      }
      if (k.mods != mods) continue;
      const bool repeat = k.down;
      k.down = true;
      if (!(repeat && (k.modifiers & MOD_NOREPEAT))) {
        k.wnd->PostMessage(WM_HOTKEY, static_cast<WPARAM>(k.id),
                           static_cast<LPARAM>((k.vk << 16) | (k.modifiers & 0x000F)));
      }
      return true;
    }
    return false;
  }

 private:
  struct HotKey {
    CWnd* wnd;
    int id;
    UINT modifiers;
    UINT vk;
    KeyCode code;
    unsigned mods;
    bool down;  // pressed and not yet released: a further press is a repeat
  };

  static KeySym CharacterSym(const INPUT& in) {
    if (in.type != INPUT_KEYBOARD || !(in.ki.dwFlags & KEYEVENTF_UNICODE)) return NoSymbol;
    const WORD c = in.ki.wScan;
    // Latin-1 characters are their own key symbols.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    return NoSymbol;
  }

  void Ungrab(KeyCode code, unsigned mods) {
    const Window root = DefaultRootWindow(display_);
    for (unsigned lock : kLockVariants) XUngrabKey(display_, code, mods | lock, root);
    XFlush(display_);
  }

  // The spare key bound to `sym`, 0 when none is.
  KeyCode SpareFor(KeySym sym) const {
    for (const auto& b : bound_) {
      if (b.first == sym) return b.second;
    }
    return 0;
  }

  // Binds each of `syms` to a key the map leaves empty. When the empty keys run
  // out, the characters left over are not typed this time.
  void BindSpares(const std::vector<KeySym>& syms) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
    if (map == nullptr) return;
    size_t next = 0;
    for (int code = max; code >= min && next < syms.size(); --code) {
      bool empty = true;
      for (int j = 0; j < per; ++j) empty = empty && map[(code - min) * per + j] == NoSymbol;
      if (!empty) continue;
      KeySym both[2] = {syms[next], syms[next]};
      XChangeKeyboardMapping(display_, code, 2, both, 1);
      bound_.push_back({syms[next++], static_cast<KeyCode>(code)});
    }
    XFree(map);
    XSync(display_, False);
    // Clients take the new mapping before the first key arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  void UnbindSpares() {
    if (bound_.empty()) return;
    for (const auto& b : bound_) {
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(display_, b.second, 2, none, 1);
    }
    bound_.clear();
    XSync(display_, False);
  }

  Display* display_;
  TimerClock& clock_;
  bool xtest_ = false;
  std::vector<std::pair<KeySym, KeyCode>> bound_;  // spare keys bound for the recent typings
  int unbind_timer_ = -1;
  QSocketNotifier* unbind_notifier_ = nullptr;
  std::vector<HotKey> keys_;
};

}  // namespace

std::unique_ptr<KeyboardHost> MakeX11Keyboard(TimerClock& clock) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->display() == nullptr) return nullptr;
  return std::make_unique<X11Keyboard>(x11->display(), clock);
}

void InstallX11Keyboard() {
  // Never destroyed: it outlives the X connection, which it would use to give
  // its spare keys back.
  if (KeyboardHost* keyboard = MakeX11Keyboard(TimerClock::Steady()).release()) {
    SetKeyboardHost(keyboard);
  }
}
