#include <iterator>

#include "dialog_templates.h"

namespace {

using K = DlgItemKind;

constexpr DlgItem kItems[] = {
    {IDC_SOUND_VOICE_OPTIONS, K::GroupBox, "Voice Options", 7, 4, 122, 58},
    {IDC_SOUND_NO_VOICE, K::RadioButton, "No Voice", 14, 17, 100, 10},
    {IDC_SOUND_VOCAL_WEIGHT, K::RadioButton, "Vocal Weight", 14, 31, 100, 10},
    {IDC_SOUND_VOCAL_COUNT, K::RadioButton, "Vocal Count", 14, 45, 100, 10},
    {IDC_SOUND_VOICE_STYLE, K::GroupBox, "Voice Style", 135, 4, 122, 58},
    {IDC_SOUND_FEMALE, K::RadioButton, "Female Voice", 142, 17, 100, 10},
    {IDC_SOUND_MALE, K::RadioButton, "Male Voice", 142, 31, 100, 10},
    {IDC_STATIC, K::GroupBox, "Sound Effects", 7, 66, 250, 106},
    {IDC_SOUND_EFFECTS, K::CheckBox, "Enable Sound Effects", 14, 79, 110, 10},
    {IDC_SOUND_TABS, K::TabControl, "", 14, 93, 236, 14},
    {IDC_STATIC, K::Static, "Trigger weight:", 14, 116, 56, 8},
    {IDC_SOUND_WEIGHT, K::Edit, "", 72, 114, 56, 12},
    {IDC_SOUND_UNIT, K::ComboBox, "", 132, 114, 40, 80},
    {IDC_STATIC, K::Static, "Mode:", 14, 134, 56, 8},
    {IDC_SOUND_MODE, K::ComboBox, "", 72, 132, 110, 60},
    {IDC_STATIC, K::Static, "WAV file:", 14, 152, 56, 8},
    {IDC_SOUND_WAV, K::Edit, "", 72, 150, 120, 12},
    {IDC_SOUND_BROWSE, K::PushButton, "...", 196, 149, 18, 14},
    {IDC_SOUND_PLAY, K::PushButton, "Play", 218, 149, 32, 14},
    {IDOK, K::DefPushButton, "OK", 153, 178, 50, 14},
    {IDCANCEL, K::PushButton, "Cancel", 207, 178, 50, 14},
};

}  // namespace

const DialogTemplate SoundOptionsTemplate = {IDD_SOUND_OPTIONS, "Sound Options", 264, 198, kItems,
                                             std::size(kItems)};
