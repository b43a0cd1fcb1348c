#include <iterator>

#include "dialog_templates.h"

namespace {

using K = DlgItemKind;
constexpr DWORD kHidden = DS_HIDDEN_ITEM;

constexpr DlgItem kItems[] = {
    {IDC_IND_TABS, K::TabControl, "", 7, 5, 406, 14},
    {IDC_IND_ENABLED, K::CheckBox, "Enabled", 14, 26, 50, 10},
    {IDC_STATIC, K::Static, "Name:", 70, 27, 26, 8},
    {IDC_IND_NAME, K::Edit, "", 98, 25, 150, 12},
    {IDC_IND_DELETE, K::PushButton, "Delete", 254, 24, 44, 14},

    // Left column: communications, DDE, counting, hot key.
    {IDC_STATIC, K::GroupBox, "Communications", 7, 42, 200, 86},
    {IDC_STATIC, K::Static, "Profile:", 14, 56, 44, 8},
    {IDC_IND_PROFILE, K::ComboBox, "", 60, 54, 92, 90, CBS_DROPDOWN | CBS_SORT},
    {IDC_IND_EDIT_PROFILE, K::PushButton, "Edit", 156, 53, 44, 14},
    {IDC_STATIC, K::Static, "Device Port:", 14, 74, 44, 8},
    {IDC_IND_PORT, K::ComboBox, "", 60, 72, 140, 150},
    {IDC_IND_BAUD_LABEL, K::Static, "Baud:", 14, 92, 44, 8},
    {IDC_IND_BAUD, K::ComboBox, "", 60, 90, 50, 120},
    {IDC_IND_PARITY_LABEL, K::Static, "Parity:", 118, 92, 30, 8},
    {IDC_IND_PARITY, K::ComboBox, "", 150, 90, 50, 60},
    {IDC_IND_DATA_LABEL, K::Static, "Data:", 14, 110, 44, 8},
    {IDC_IND_DATA_BITS, K::ComboBox, "", 60, 108, 50, 60},
    {IDC_IND_STOP_LABEL, K::Static, "Stop:", 118, 110, 30, 8},
    {IDC_IND_STOP_BITS, K::ComboBox, "", 150, 108, 50, 60},
    {IDC_IND_IP_ADDRESS_LABEL, K::Static, "IP Address:", 14, 92, 44, 8},
    {IDC_IND_IP_ADDRESS, K::Edit, "", 60, 90, 140, 12},
    {IDC_IND_IP_PORT_LABEL, K::Static, "IP Port:", 14, 110, 44, 8},
    {IDC_IND_IP_PORT, K::Edit, "", 60, 108, 40, 12},
    {IDC_IND_PING_LABEL, K::Static, "Ping Interval:", 106, 110, 52, 8},
    {IDC_IND_PING, K::Edit, "", 160, 108, 40, 12},
    {IDC_IND_WATCH_LABEL, K::Static, "Watch File:", 14, 92, 44, 8},
    {IDC_IND_WATCH_FILE, K::Edit, "", 60, 90, 140, 12},

    {IDC_STATIC, K::GroupBox, "DDE", 7, 130, 200, 30},
    {IDC_STATIC, K::Static, "Topic:", 14, 144, 44, 8},
    {IDC_IND_TOPIC, K::Edit, "", 60, 142, 140, 12},

    {IDC_STATIC, K::GroupBox, "Counting", 7, 162, 200, 62},
    {IDC_IND_COUNTING, K::CheckBox, "Enabling Counting", 14, 174, 100, 10},
    {IDC_STATIC, K::Static, "Average piece weight", 14, 191, 86, 8},
    {IDC_IND_PIECE_WEIGHT, K::Edit, "", 102, 189, 50, 12},
    {IDC_IND_PIECE_UNIT, K::ComboBox, "", 156, 189, 44, 80},
    {IDC_STATIC, K::Static, "Default sample size:", 14, 207, 86, 8},
    {IDC_IND_SAMPLE_SIZE, K::Edit, "", 102, 205, 50, 12},

    {IDC_STATIC, K::GroupBox, "Hotkey", 7, 226, 200, 50},
    {IDC_IND_HOTKEY_ON, K::CheckBox, "Enable Hotkey", 14, 239, 62, 10},
    {IDC_IND_HOTKEY_SHIFT, K::CheckBox, "Shift", 78, 239, 30, 10},
    {IDC_IND_HOTKEY_CTRL, K::CheckBox, "Ctrl", 110, 239, 26, 10},
    {IDC_IND_HOTKEY_ALT, K::CheckBox, "Alt", 138, 239, 24, 10},
    {IDC_IND_HOTKEY, K::ComboBox, "", 164, 237, 36, 120},
    {IDC_STATIC, K::Static, "Output:", 14, 258, 44, 8},
    {IDC_IND_WEDGE, K::Edit, "", 60, 256, 140, 12},

    // Right column: capture, output, printer.
    {IDC_STATIC, K::GroupBox, "Capture", 213, 42, 200, 102},
    {IDC_IND_PRINTER_OUTPUT, K::CheckBox, "Printer Output", 220, 56, 72, 10},
    {IDC_IND_STABLE_WEIGHTS, K::CheckBox, "Stable Weights", 220, 72, 72, 10},
    {IDC_IND_TIMED_CAPTURE, K::CheckBox, "Timed Capture", 220, 88, 72, 10},
    {IDC_STATIC, K::Static, "Thresholds", 300, 54, 60, 8},
    {IDC_STATIC, K::Static, "On:", 300, 70, 18, 8},
    {IDC_IND_ON, K::Edit, "", 320, 68, 44, 12},
    {IDC_IND_ON_UNIT, K::ComboBox, "", 368, 68, 38, 80},
    {IDC_STATIC, K::Static, "Off:", 300, 86, 18, 8},
    {IDC_IND_OFF, K::Edit, "", 320, 84, 44, 12},
    {IDC_IND_OFF_UNIT, K::ComboBox, "", 368, 84, 38, 80},
    {IDC_STATIC, K::Static, "Sample:", 300, 102, 30, 8},
    {IDC_IND_SAMPLE, K::Edit, "", 332, 100, 32, 12},
    {IDC_STATIC, K::Static, "Interval:", 220, 124, 34, 8},
    {IDC_IND_INTERVAL, K::Edit, "", 256, 122, 40, 12},
    {IDC_IND_INTERVAL_UNIT, K::ComboBox, "ms\nsecs\nmins\nhours", 300, 122, 50, 80},
    // Never shown: they carry their fields through the dialog.
    {IDC_IND_SOCKET_CLIENT, K::CheckBox, "Socket Client", 220, 106, 60, 10, kHidden},
    {IDC_IND_SETUP_CLIENT, K::PushButton, "Setup Output to Client", 220, 106, 70, 14, kHidden},
    {IDC_STATIC, K::Static, "Target:", 220, 106, 30, 8, kHidden},
    {IDC_IND_TARGET, K::Edit, "", 252, 106, 40, 12, kHidden},
    {IDC_STATIC, K::Static, "Tolerance:", 220, 106, 30, 8, kHidden},
    {IDC_IND_TOLERANCE, K::Edit, "", 252, 106, 40, 12, kHidden},
    {IDC_STATIC, K::Static, "Shift Times:", 220, 106, 40, 8, kHidden},
    {IDC_STATIC, K::Static, "1:", 220, 106, 10, 8, kHidden},
    {IDC_IND_SHIFT1, K::Edit, "", 232, 106, 30, 12, kHidden},
    {IDC_STATIC, K::Static, "2:", 220, 106, 10, 8, kHidden},
    {IDC_IND_SHIFT2, K::Edit, "", 232, 106, 30, 12, kHidden},
    {IDC_STATIC, K::Static, "3:", 220, 106, 10, 8, kHidden},
    {IDC_IND_SHIFT3, K::Edit, "", 232, 106, 30, 12, kHidden},

    {IDC_STATIC, K::GroupBox, "Output", 213, 146, 200, 78},
    {IDC_STATIC, K::Static, "Storage:", 220, 161, 34, 8},
    {IDC_IND_STORAGE, K::ComboBox, "", 256, 159, 96, 80},
    {IDC_IND_ADVANCED, K::PushButton, "Advanced...", 356, 158, 50, 14},
    {IDC_STATIC, K::Static, "Filename / ADO Connect String:", 220, 178, 140, 8},
    {IDC_IND_TARGET_FILE, K::Edit, "", 220, 190, 138, 12},
    {IDC_IND_BROWSE, K::PushButton, "Browse", 362, 189, 44, 14},
    {IDC_IND_HIDE_EXCEL, K::CheckBox, "Hide Excel", 220, 208, 60, 10},

    {IDC_STATIC, K::GroupBox, "Printer", 213, 226, 200, 50},
    {IDC_IND_PRINT_ON, K::CheckBox, "Send data to printer", 220, 239, 90, 10},
    {IDC_IND_PRINTER, K::ComboBox, "", 312, 237, 94, 90},
    {IDC_IND_COLUMN_NAMES, K::CheckBox, "Include column names", 220, 258, 90, 10},
    {IDC_IND_LINE_PRINTER, K::CheckBox, "Line printer", 312, 258, 70, 10},

    {IDOK, K::DefPushButton, "OK", 309, 282, 50, 14},
    {IDCANCEL, K::PushButton, "Cancel", 363, 282, 50, 14},
};

}  // namespace

const DialogTemplate SetupIndicatorsTemplate = {
    IDD_SETUP_INDICATORS, "Setup Indicators", 420, 302, kItems, std::size(kItems)};
