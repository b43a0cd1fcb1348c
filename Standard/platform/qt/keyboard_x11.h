// Hot keys and typing on an X display, through Qt's own X connection: a hot key
// is a key grab on the root window, typing is XTest key events that go to
// whatever window has the keyboard focus.
#pragma once

#include <memory>

class KeyboardHost;
class TimerClock;

// The X keyboard on Qt's own X connection when Qt runs on X11 (the xcb
// platform), else null; call after QApplication exists. It sees the key
// events of the hot keys it grabs while it lives. The spare keys that type
// characters without a key of their own stay bound half a second of `clock`
// after the last typing, for the receiver to read its keys.
std::unique_ptr<KeyboardHost> MakeX11Keyboard(TimerClock& clock);

// Makes the X keyboard, on the steady clock, the keyboard host for the
// program's life; on any other platform nothing changes.
void InstallX11Keyboard();
