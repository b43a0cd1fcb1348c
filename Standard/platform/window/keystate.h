// The keyboard's modifier state as the program asks for it. The toolkit that
// sees the keyboard installs the source; without one no key is down.
#pragma once

#include <functional>

#include "../core/wintypes.h"

constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;

// High bit set (the value is negative) while the key is down.
SHORT GetKeyState(int virtual_key);

using KeyStateSource = std::function<SHORT(int virtual_key)>;
// Returns the previous source; an empty source means no key is down.
KeyStateSource SetKeyStateSource(KeyStateSource source);
