#include <array>

#include "dialog_templates.h"

namespace {

// The two weight groups on the left (stable, timed) hold the same rows at the
// same places below their tops; the printer group holds twenty item fields in
// two columns of ten.
struct WeightGroup {
  const char* title;
  short top, height;
  UINT row, date, weight;
  const UINT (&platforms)[3];
};

constexpr WeightGroup kWeightGroups[] = {
    {"Stable Weight Capture", 4, 96, IDC_CAP_STABLE_ROW, IDC_CAP_STABLE_DATE, IDC_CAP_STABLE_WEIGHT,
     IDC_CAP_STABLE_PLATFORM},
    {"Timed Capture", 104, 102, IDC_CAP_TIMED_ROW, IDC_CAP_TIMED_DATE, IDC_CAP_TIMED_WEIGHT,
     IDC_CAP_TIMED_PLATFORM},
};

constexpr const char* kPlatformLabels[] = {"Platform\n1:", "Platform\n2:", "Platform\n3:"};
constexpr const char* kItemLabels[] = {
    "1:",  "2:",  "3:",  "4:",  "5:",  "6:",  "7:",  "8:",  "9:",  "10:",
    "11:", "12:", "13:", "14:", "15:", "16:", "17:", "18:", "19:", "20:"};
static_assert(std::size(kItemLabels) == std::size(IDC_CAP_ITEMS));
constexpr int kItemsPerColumn = 10;

// A group box's first two rows: the starting row and the date/time field.
constexpr short kRowFieldsHeight = 16;

constexpr std::size_t kWeightGroupItems = 8 + 2 * std::size(kPlatformLabels);
constexpr std::size_t kItemCount =
    std::size(kWeightGroups) * kWeightGroupItems + 6 + 2 * std::size(IDC_CAP_ITEMS) + 2;

constexpr std::array<DlgItem, kItemCount> MakeItems() {
  std::array<DlgItem, kItemCount> items{};
  std::size_t n = 0;
  auto add = [&](UINT id, DlgItemKind kind, const char* text, int x, int y, int cx, int cy) {
    items[n++] = {id,
                  kind,
                  text,
                  static_cast<short>(x),
                  static_cast<short>(y),
                  static_cast<short>(cx),
                  static_cast<short>(cy)};
  };
  // Starting row and date/time field, from `top` (the group box's), labels at
  // `x`, fields at `field_x`.
  auto add_row_fields = [&](int x, int field_x, int top, UINT row, UINT date) {
    add(IDC_STATIC, DlgItemKind::Static, "Starting Row:", x, top + 15, 92, 8);
    add(row, DlgItemKind::Edit, "", field_x, top + 13, 40, 12);
    add(IDC_STATIC, DlgItemKind::Static, "Date/Time Column/Field:", x, top + 15 + kRowFieldsHeight,
        92, 8);
    add(date, DlgItemKind::Edit, "", field_x, top + 13 + kRowFieldsHeight, 40, 12);
  };
  for (const WeightGroup& g : kWeightGroups) {
    add(IDC_STATIC, DlgItemKind::GroupBox, g.title, 7, g.top, 200, g.height);
    add_row_fields(14, 118, g.top, g.row, g.date);
    add(IDC_STATIC, DlgItemKind::Static, "Weight Column/Field:", 14, g.top + 47, 76, 8);
    add(IDC_STATIC, DlgItemKind::Static, "Single/\nTotal:", 92, g.top + 44, 24, 17);
    add(g.weight, DlgItemKind::Edit, "", 118, g.top + 45, 40, 12);
    for (std::size_t p = 0; p < std::size(kPlatformLabels); ++p) {
      const int x = 14 + 62 * static_cast<int>(p);
      add(IDC_STATIC, DlgItemKind::Static, kPlatformLabels[p], x, g.top + 66, 30, 17);
      add(g.platforms[p], DlgItemKind::Edit, "", x + 32, g.top + 68, 24, 12);
    }
  }
  add(IDC_STATIC, DlgItemKind::GroupBox, "Printer Output Capture", 214, 4, 187, 202);
  add_row_fields(221, 318, 4, IDC_CAP_PRINT_ROW, IDC_CAP_PRINT_DATE);
  add(IDC_STATIC, DlgItemKind::Static, "Item Columns/Fields:", 221, 51, 92, 8);
  for (std::size_t i = 0; i < std::size(IDC_CAP_ITEMS); ++i) {
    const int column = static_cast<int>(i) / kItemsPerColumn;
    const int y = 64 + 14 * (static_cast<int>(i) % kItemsPerColumn);
    // The second column's labels are two digits long.
    add(IDC_STATIC, DlgItemKind::Static, kItemLabels[i], 221 + 88 * column, y + 2, 12 + 2 * column,
        8);
    add(IDC_CAP_ITEMS[i], DlgItemKind::Edit, "", 235 + 90 * column, y, 68, 12);
  }
  add(IDOK, DlgItemKind::DefPushButton, "OK", 297, 212, 50, 14);
  add(IDCANCEL, DlgItemKind::PushButton, "Cancel", 351, 212, 50, 14);
  // Not constant (a compile error) when kItemCount counts other than was added.
  if (n != items.size()) throw "kItemCount does not match the items added";
  return items;
}

constexpr std::array<DlgItem, kItemCount> kItems = MakeItems();

}  // namespace

const DialogTemplate CaptureSettingsTemplate = {IDD_CAPTURE_SETTINGS, "Capture Settings", 408, 233,
                                                kItems.data(),        kItems.size()};
