// The menus of the main frame (128) and of an indicator window (129).
#include <iterator>

#include "../platform/window/menu.h"

namespace {

constexpr MenuRow kMainMenu[] = {
    {0, 0, "&File"},
    {1, 57665, "E&xit"},
    {0, 0, "&View"},
    {1, 59393, "&Status Bar"},
    {0, 0, "&Tools"},
    {1, 32771, "&Repair Database"},
    {1, 32772, "&Compact Database"},
    {1, 32773, "&Erase Transaction Table"},
    {1, 0, nullptr},
    {1, 32774, "&Setup Indicators..."},
    {1, 32778, "&General Setup..."},
    {0, 0, "&Help"},
    {1, 32795, "&User Guide"},
    {1, 57664, "&About Tarvex..."},
};

constexpr MenuRow kIndicatorMenu[] = {
    {0, 0, "&File"},
    {1, 57665, "E&xit"},
    {0, 0, "&Commands"},
    {1, 32779, "&Zero"},
    {1, 32780, "&Units"},
    {1, 32781, "&Gross"},
    {1, 32782, "&Tare"},
    {1, 32783, "&Net"},
    {1, 0, "&Custom"},
    {2, 32784, "Command &1"},
    {2, 32785, "Command &2"},
    {2, 32786, "Command &3"},
    {2, 32787, "Command &4"},
    {2, 32788, "Command &5"},
    {2, 32789, "Command &6"},
    {2, 32790, "Command &7"},
    {2, 32791, "Command &8"},
    {2, 32792, "Command 1&0"},
    {0, 0, "&Settings"},
    {1, 32793, "&Count..."},
    {1, 32794, "&Sound Options..."},
    {0, 0, "&View"},
    {1, 59393, "&Status Bar"},
    {0, 0, "&Tools"},
    {1, 32771, "&Repair Database"},
    {1, 32772, "&Compact Database"},
    {1, 32773, "&Erase Transaction Table"},
    {1, 0, nullptr},
    {1, 32774, "&Setup Indicators..."},
    {1, 32778, "&General Setup..."},
    {0, 0, "&Window"},
    {1, 57650, "&Cascade"},
    {1, 57651, "&Tile"},
    {1, 57649, "&Arrange Icons"},
    {0, 0, "&Help"},
    {1, 32795, "&User Guide"},
    {1, 57664, "&About Tarvex..."},
};

constexpr MenuResource kMenus[] = {
    {128, kMainMenu, std::size(kMainMenu)},
    {129, kIndicatorMenu, std::size(kIndicatorMenu)},
};

}  // namespace

const MenuResource* FindMenuResource(UINT id) {
  for (const MenuResource& m : kMenus) {
    if (m.id == id) return &m;
  }
  return nullptr;
}
