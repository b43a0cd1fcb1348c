// The 40 keys an indicator's hot key may be: their names as the settings keep
// them and the virtual-key codes they are registered with.
#pragma once

#include "platform/core/wintypes.h"

struct HotKeyEntry {
  const char* Name;
  UINT Key;
};

constexpr int kHotKeyCount = 40;
// "A" … "Z", "F1" … "F12", "PrtScr", "Pause", in that order.
extern const HotKeyEntry HotKeyTable[kHotKeyCount];
