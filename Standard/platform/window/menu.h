// Menus and accelerator tables as data, the way resource scripts describe them.
#pragma once

#include <cstddef>

#include "../core/wintypes.h"

// One row of a menu: depth 0 is a pop-up on the menu bar, depth 1 an item in it
// (or a nested pop-up when the rows after it have depth 2). A row with no text
// is a separator.
struct MenuRow {
  int depth;
  UINT id;  // 0 for pop-ups and separators
  const char* text;
};

struct MenuResource {
  UINT id;
  const MenuRow* rows;
  std::size_t count;
};

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F6 = 0x75;

struct AccelRow {
  BYTE flags;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
  WORD key;    // a virtual-key code
  UINT id;
};

struct AccelResource {
  UINT id;
  const AccelRow* rows;
  std::size_t count;
};

// The program's menus and accelerator tables by resource id; null when none.
const MenuResource* FindMenuResource(UINT id);
const AccelResource* FindAccelResource(UINT id);
