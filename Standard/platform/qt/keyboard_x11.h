// Hot keys and typing on an X display, through Qt's own X connection: a hot key
// is a key grab on the root window, typing is XTest key events that go to
// whatever window has the keyboard focus.
#pragma once

#include <chrono>

// Makes the X keyboard the keyboard host when Qt runs on X11 (the xcb platform);
// on any other platform nothing changes. Call after QApplication exists.
void InstallX11Keyboard();

// Sets how long the spare keys that type characters without a key of their own
// stay bound after the last typing (half a second unless set), for the
// receiver to read its keys; a typing already made keeps its time. Returns the
// time it replaces. Tests set it to give the keys back when they choose.
std::chrono::milliseconds SetSpareKeyHold(std::chrono::milliseconds hold);
