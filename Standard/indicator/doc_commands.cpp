// The indicator's Commands and Settings menus and the weight request of the poll timer.
#include <algorithm>

#include "dialogs/sampledlg.h"
#include "dialogs/sounddlg.h"
#include "indicator/termsocket.h"
#include "indicator/tessmarkdoc.h"

namespace {

constexpr UINT ID_COMMAND_ZERO = 32779;     // command 0; the items up to 32791 send commands 0..12
constexpr UINT ID_COMMAND_CUSTOM8 = 32791;  // command 12
constexpr UINT ID_COMMAND_CUSTOM10 = 32792;
constexpr UINT ID_SETTINGS_COUNT = 32793;
constexpr UINT ID_SETTINGS_SOUND = 32794;

}  // namespace

BOOL CTessmarkDoc::OnCmdMsg(UINT id) {
  if (id >= ID_COMMAND_ZERO && id <= ID_COMMAND_CUSTOM8) {
    SendCommand(static_cast<int>(id - ID_COMMAND_ZERO));
    return TRUE;
  }
  switch (id) {
    case ID_COMMAND_CUSTOM10:
      // The menu has no tenth custom item to send; the ninth and tenth commands
      // are for other callers.
      return TRUE;
    case ID_SETTINGS_COUNT:
      OnSettingsCount();
      return TRUE;
    case ID_SETTINGS_SOUND:
      OnSettingsSoundOptions();
      return TRUE;
    default:
      return CDocument::OnCmdMsg(id);
  }
}

BOOL CTessmarkDoc::OnUpdateCmdUI(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  if (id >= ID_COMMAND_ZERO && id <= ID_COMMAND_CUSTOM8) {
    ui->Enable(ProfileBlock.CommandLen[id - ID_COMMAND_ZERO] > 0);
    return TRUE;
  }
  if (id == ID_COMMAND_CUSTOM10) {
    // It does nothing, so it does not offer itself.
    ui->Enable(FALSE);
    return TRUE;
  }
  return CDocument::OnUpdateCmdUI(ui);
}

void CTessmarkDoc::Transmit(const BYTE* bytes, int count) {
  // An empty command has nothing to send, and on a serial line it would only beep.
  if (count <= 0) return;
  switch (ConnType) {
    case ConnTcp:
      // While the connection is down (or coming back) the bytes are dropped:
      // a command meant for now must not reach the indicator later.
      if (Socket != nullptr && Connected) Socket->Send(bytes, count, 0);
      break;
    case ConnSerial:
      WritePort(bytes, count);
      break;
    default:
      break;
  }
}

void CTessmarkDoc::SendCommand(int n) {
  if (n < 0 || n >= DevProfileBlock::kCommandCount) return;
  Transmit(ProfileBlock.Commands[n],
           std::min(ProfileBlock.CommandLen[n], DevProfileBlock::kCommandSize));
}

void CTessmarkDoc::SendPollRequest() {
  // No weight request while a ticket comes in: it would land inside the ticket.
  if (CaptureIdle.load() == 0) return;
  Transmit(ProfileBlock.Enquiry, std::min(ProfileBlock.EnquiryLen, DevProfileBlock::kStringSize));
}

void CTessmarkDoc::OnSettingsCount() {
  if (Settings.CountingOn == 0) return;
  // While it runs the frame parser feeds it the live weight.
  SampleDlg = new CSampleDlg;
  SampleDlg->DisplayUnit = WeightUnit;
  SampleDlg->PieceWeight = Settings.PieceWeight;
  SampleDlg->SampleSize = Settings.SampleSize;
  if (SampleDlg->DoModal() == IDOK) {
    Settings.PieceWeight = SampleDlg->PieceWeight;
    Settings.SampleSize = SampleDlg->SampleSize;
    // Kept in memory: the file is written by a later "Sound Options..." OK.
    Weight = CWtVal(0.0, UnitPound);
  }
  delete SampleDlg;
  SampleDlg = nullptr;
}

void CTessmarkDoc::OnSettingsSoundOptions() {
  CSoundDlg dialog(&Settings.Sound);
  if (dialog.DoModal() == IDOK) Settings.Save(IndicatorIndex);
}
