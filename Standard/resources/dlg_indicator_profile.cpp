#include <iterator>

#include "dialog_templates.h"

namespace {

using K = DlgItemKind;
constexpr DWORD kNumber = ES_RIGHT_ALIGNED;

constexpr DlgItem kItems[] = {
    {IDC_STATIC, K::GroupBox, "ID", 7, 4, 120, 30},
    {IDC_PROF_ID, K::Edit, "", 14, 17, 106, 12},

    {IDC_STATIC, K::GroupBox, "On Demand", 7, 38, 120, 64},
    {IDC_PROF_ON_DEMAND, K::CheckBox, "On Demand", 14, 51, 60, 10},
    {IDC_STATIC, K::Static, "Enquiry:", 14, 68, 48, 8},
    {IDC_PROF_ENQUIRY, K::Edit, "", 64, 66, 56, 12},
    {IDC_STATIC, K::Static, "Interval (ms):", 14, 84, 48, 8},
    {IDC_PROF_INTERVAL, K::Edit, "", 64, 82, 40, 12, kNumber},

    {IDC_STATIC, K::GroupBox, "Weight Information", 7, 106, 120, 156},
    {IDC_STATIC, K::Static, "Status:", 14, 119, 40, 8},
    {IDC_PROF_STATUS_TABS, K::TabControl, "", 14, 129, 106, 14},
    {IDC_STATIC, K::Static, "Pos:", 14, 149, 18, 8},
    {IDC_PROF_STATUS_POS, K::Edit, "", 34, 147, 28, 12, kNumber},
    {IDC_STATIC, K::Static, "Chr:", 68, 149, 18, 8},
    {IDC_PROF_STATUS_CHR, K::Edit, "", 88, 147, 32, 12},
    {IDC_STATIC, K::Static, "Units:", 14, 167, 40, 8},
    {IDC_PROF_UNIT_TABS, K::TabControl, "", 14, 177, 106, 14},
    {IDC_STATIC, K::Static, "Pos:", 14, 197, 18, 8},
    {IDC_PROF_UNIT_POS, K::Edit, "", 34, 195, 28, 12, kNumber},
    {IDC_STATIC, K::Static, "Chr:", 68, 197, 18, 8},
    {IDC_PROF_UNIT_CHR, K::Edit, "", 88, 195, 32, 12},
    {IDC_STATIC, K::Static, "Mode:", 14, 215, 40, 8},
    {IDC_PROF_MODE_TABS, K::TabControl, "", 14, 225, 106, 14},
    {IDC_STATIC, K::Static, "Pos:", 14, 245, 18, 8},
    {IDC_PROF_MODE_POS, K::Edit, "", 34, 243, 28, 12, kNumber},
    {IDC_STATIC, K::Static, "Chr:", 68, 245, 18, 8},
    {IDC_PROF_MODE_CHR, K::Edit, "", 88, 243, 32, 12},

    {IDC_STATIC, K::GroupBox, "General String Information", 133, 4, 152, 170},
    {IDC_STATIC, K::Static, "Start Chrs:", 140, 19, 52, 8},
    {IDC_PROF_START_CHRS, K::Edit, "", 194, 17, 84, 12},
    {IDC_STATIC, K::Static, "End Chrs:", 140, 35, 52, 8},
    {IDC_PROF_END_CHRS, K::Edit, "", 194, 33, 84, 12},
    {IDC_STATIC, K::Static, "Min Len:", 140, 51, 36, 8},
    {IDC_PROF_MIN_LEN, K::Edit, "", 176, 49, 30, 12, kNumber},
    {IDC_STATIC, K::Static, "Max Len:", 212, 51, 34, 8},
    {IDC_PROF_MAX_LEN, K::Edit, "", 248, 49, 30, 12, kNumber},
    {IDC_STATIC, K::Static, "Wt. Start Pos:", 140, 67, 52, 8},
    {IDC_PROF_WT_START, K::Edit, "", 194, 65, 30, 12, kNumber},
    {IDC_STATIC, K::Static, "Wt. End Pos:", 140, 83, 52, 8},
    {IDC_PROF_WT_END, K::Edit, "", 194, 81, 30, 12, kNumber},
    {IDC_PROF_DP_OFFSET, K::CheckBox, "DP Offset", 230, 66, 50, 10},
    {IDC_STATIC, K::Static, "Multiple Platform:", 140, 101, 80, 8},
    {IDC_STATIC, K::Static, "Start Pos:", 176, 113, 44, 8},
    {IDC_STATIC, K::Static, "End Pos:", 230, 113, 44, 8},
    {IDC_STATIC, K::Static, "1:", 160, 126, 12, 8},
    {IDC_PROF_PLATFORM_START[0], K::Edit, "", 176, 124, 44, 12, kNumber},
    {IDC_PROF_PLATFORM_END[0], K::Edit, "", 230, 124, 44, 12, kNumber},
    {IDC_STATIC, K::Static, "2:", 160, 142, 12, 8},
    {IDC_PROF_PLATFORM_START[1], K::Edit, "", 176, 140, 44, 12, kNumber},
    {IDC_PROF_PLATFORM_END[1], K::Edit, "", 230, 140, 44, 12, kNumber},
    {IDC_STATIC, K::Static, "3:", 160, 158, 12, 8},
    {IDC_PROF_PLATFORM_START[2], K::Edit, "", 176, 156, 44, 12, kNumber},
    {IDC_PROF_PLATFORM_END[2], K::Edit, "", 230, 156, 44, 12, kNumber},

    {IDC_STATIC, K::GroupBox, "Indicator Command Codes", 133, 178, 152, 75},
    // The 15 command tabs take three rows.
    {IDC_PROF_COMMAND_TABS, K::TabControl, "", 140, 191, 138, 40},
    {IDC_STATIC, K::Static, "Data:", 140, 237, 24, 8},
    {IDC_PROF_COMMAND, K::Edit, "", 166, 235, 112, 12},

    {IDC_STATIC, K::GroupBox, "Print Capture", 291, 4, 118, 292},
    {IDC_STATIC, K::Static, "Start Chrs:", 298, 19, 46, 8},
    {IDC_PROF_PRINT_START, K::Edit, "", 346, 17, 56, 12},
    {IDC_STATIC, K::Static, "End Chrs:", 298, 35, 46, 8},
    {IDC_PROF_PRINT_END, K::Edit, "", 346, 33, 56, 12},
    {IDC_STATIC, K::Static, "Timeout\r(ms):", 298, 48, 46, 17},
    {IDC_PROF_PRINT_TIMEOUT, K::Edit, "", 346, 50, 56, 12, kNumber},
    {IDC_STATIC, K::Static, "Delimiters:", 298, 69, 46, 8},
    {IDC_PROF_DELIMITERS, K::Edit, "", 346, 67, 56, 12},
    {IDC_PROF_COUNT_EMPTY, K::CheckBox, "Count Empty Items", 298, 85, 100, 10},
    // The 20 item tabs take four rows.
    {IDC_PROF_ITEM_TABS, K::TabControl, "", 298, 99, 104, 52},
    {IDC_STATIC, K::Static, "Find:", 298, 157, 46, 8},
    {IDC_PROF_ITEM_FIND, K::Edit, "", 346, 155, 56, 12},
    {IDC_STATIC, K::Static, "Pos:", 298, 171, 46, 8},
    {IDC_PROF_ITEM_POS, K::Edit, "", 346, 169, 56, 12, kNumber},
    {IDC_STATIC, K::Static, "Len:", 298, 185, 46, 8},
    {IDC_PROF_ITEM_LEN, K::Edit, "", 346, 183, 56, 12, kNumber},
    {IDC_STATIC, K::Static, "Flag:", 298, 199, 46, 8},
    {IDC_PROF_ITEM_FLAG, K::Edit, "", 346, 197, 56, 12, kNumber},
    {IDC_STATIC, K::Static, "DDE Item:", 298, 213, 46, 8},
    {IDC_PROF_ITEM_NAME, K::Edit, "", 346, 211, 56, 12},
    {IDC_STATIC, K::Static, "Check:", 298, 231, 46, 8},
    {IDC_PROF_CHECK, K::Edit, "", 346, 229, 56, 12},
    {IDC_STATIC, K::Static, "Response - Good:", 298, 246, 100, 8},
    {IDC_PROF_GOOD, K::Edit, "", 298, 255, 104, 12},
    {IDC_STATIC, K::Static, "Response - Bad:", 298, 271, 100, 8},
    {IDC_PROF_BAD, K::Edit, "", 298, 280, 104, 12},

    {IDOK, K::DefPushButton, "OK", 251, 305, 50, 14},
    {IDCANCEL, K::PushButton, "Cancel", 305, 305, 50, 14},
    {IDC_PROF_DELETE, K::PushButton, "Delete", 359, 305, 50, 14},
};

}  // namespace

const DialogTemplate IndicatorProfileTemplate = {
    IDD_INDICATOR_PROFILE, "Indicator Profile", 416, 327, kItems, std::size(kItems)};
