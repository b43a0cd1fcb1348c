// Accelerator table 128 of the main frame: F6 and Shift+F6 move between panes.
#include <iterator>

#include "../platform/window/frame.h"
#include "../platform/window/menu.h"

namespace {

constexpr AccelRow kMainAccels[] = {
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};

constexpr AccelResource kAccels[] = {
    {128, kMainAccels, std::size(kMainAccels)},
};

}  // namespace

const AccelResource* FindAccelResource(UINT id) {
  for (const AccelResource& a : kAccels) {
    if (a.id == id) return &a;
  }
  return nullptr;
}
