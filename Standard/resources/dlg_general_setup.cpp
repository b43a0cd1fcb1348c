#include <iterator>

#include "dialog_templates.h"

namespace {

constexpr DlgItem kItems[] = {
    {IDC_STATIC, DlgItemKind::GroupBox, "DDE Information", 7, 4, 186, 32},
    {IDC_STATIC, DlgItemKind::Static, "Service Name:", 14, 19, 52, 8},
    {IDC_SETUP_SERVICE_NAME, DlgItemKind::Edit, "", 70, 17, 115, 12},
    {IDC_STATIC, DlgItemKind::GroupBox, "TCP/IP Server", 7, 40, 186, 32},
    {IDC_STATIC, DlgItemKind::Static, "Port:", 14, 55, 52, 8},
    {IDC_SETUP_PORT, DlgItemKind::Edit, "", 70, 53, 50, 12},
    {IDOK, DlgItemKind::DefPushButton, "OK", 89, 79, 50, 14},
    {IDCANCEL, DlgItemKind::PushButton, "Cancel", 143, 79, 50, 14},
};

}  // namespace

const DialogTemplate GeneralSetupTemplate = {IDD_GENERAL_SETUP, "General Setup", 200, 100, kItems,
                                             std::size(kItems)};
