#include <iterator>

#include "dialog_templates.h"

namespace {

constexpr DlgItem kItems[] = {
    {IDC_STATIC, DlgItemKind::Static, "Sample Size:", 7, 10, 80, 8},
    {IDC_SAMPLE_SIZE, DlgItemKind::Edit, "", 90, 8, 46, 12},
    {IDC_SAMPLE_TAKE, DlgItemKind::PushButton, "Sample", 142, 7, 50, 14},
    {IDC_STATIC, DlgItemKind::Static, "Average Piece Weight:", 7, 30, 80, 8},
    {IDC_SAMPLE_PIECE_WEIGHT, DlgItemKind::Edit, "", 90, 28, 56, 12},
    {IDC_SAMPLE_UNIT, DlgItemKind::ComboBox, "", 150, 28, 42, 80},
    {IDOK, DlgItemKind::DefPushButton, "OK", 88, 52, 50, 14},
    {IDCANCEL, DlgItemKind::PushButton, "Cancel", 142, 52, 50, 14},
};

}  // namespace

const DialogTemplate SampleTemplate = {IDD_SAMPLE, "Tarvex Sample", 200,
                                       74,         kItems,          std::size(kItems)};
