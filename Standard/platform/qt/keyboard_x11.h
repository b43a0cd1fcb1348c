// Hot keys and typing on an X display, through Qt's own X connection: a hot key
// is a key grab on the root window, typing is XTest key events that go to
// whatever window has the keyboard focus.
#pragma once

// Makes the X keyboard the keyboard host when Qt runs on X11 (the xcb platform);
// on any other platform nothing changes. Call after QApplication exists.
void InstallX11Keyboard();
