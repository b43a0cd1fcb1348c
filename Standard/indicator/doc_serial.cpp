// The document's serial port: opening it with its reader thread, its line
// settings, writing to it, and what the reader thread reports.
#include <new>

#include "app/tessmarkview.h"
#include "indicator/comm.h"
#include "indicator/tessmarkdoc.h"
#include "platform/core/messagebox.h"
#include "platform/core/stage_trace.h"
#include "platform/sound/sound.h"
#include "resources/string_table.h"

namespace {

constexpr UINT IDS_COMM_THREAD_ERROR = 61222;
constexpr UINT IDS_COMM_START_ERROR = 61223;
// The modem-line events the reader thread reads the lines again for.
constexpr DWORD kModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;

}  // namespace

void CTessmarkDoc::OpenSerialPort() {
  // COM1 to COM9 open by name; longer names through the device namespace.
  CString device = Settings.Port;
  if (Settings.Port.GetLength() != 4) device.Format("\\\\.\\%s", Settings.Port.c_str());

  Comm = new (std::nothrow) CComm(device);
  const bool open = Comm && Comm->IsOpen() && Comm->LastError == 0;
  if (open) Comm->SetupQueues(4096, 4096);
  if (!open) {
    CString error =
        Comm ? SystemErrorText(Comm->LastError) : CString("Error creating port object!");
    CString message;
    message.Format(LoadStringResource(IDS_COMM_START_ERROR), Settings.Port.c_str(), error.c_str());
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    delete Comm;
    Comm = nullptr;
    return;
  }

  ThreadParam.Comm = Comm;
  ThreadParam.Doc = this;
  if (!Comm->StartThread(CommThreadProc, &ThreadParam)) {
    AfxMessageBox(IDS_COMM_THREAD_ERROR, MB_ICONEXCLAMATION);
    delete Comm;
    Comm = nullptr;
    return;
  }
  // A period below 1 ms would poll the indicator without pause (or, negative, never).
  if (ProfileBlock.OnDemand && ProfileBlock.PollInterval > 0) {
    SetViewTimer(TIMER_POLL, static_cast<UINT>(ProfileBlock.PollInterval));
  }
}

void CTessmarkDoc::ConfigurePort() {
  if (Comm) {
    // A setting the port refuses leaves the one before; the log says so, as the
    // title shows the configured line and not the one in force.
    BOOL baud_set = Comm->SetBaud(static_cast<DWORD>(Settings.Baud));
    DWORD baud_error = Comm->LastError;
    BOOL line_set = Comm->SetParityDataStop(ParityLetter(Settings.Parity), Settings.DataBits,
                                            Settings.StopBits);
    DWORD line_error = Comm->LastError;
    if (!baud_set || !line_set) {
      if (CView* view = GetFirstView()) {
        CString text;
        text.Format("Port %s refused its line settings: %s\r\n", Settings.Port.c_str(),
                    SystemErrorText(baud_set ? line_error : baud_error).c_str());
        static_cast<CTessmarkView*>(view)->LogCtrl.AddLine(text, 1);
      }
    }
  }
  UpdateTitle();
}

BOOL CTessmarkDoc::WritePort(const void* bytes, int count) {
  if (Comm && Comm->Write(static_cast<const BYTE*>(bytes), count) == count) return TRUE;
  MessageBeep(static_cast<UINT>(-1));
  return FALSE;
}

void CTessmarkDoc::OnModemStatus(DWORD status) {
  {
    CriticalSectionLock lock(ModemLock);
    ModemStatus = status;
  }
  PostToView(WM_COMMAND, ID_MODEM_STATUS_CHANGED, 0);
}

void CTessmarkDoc::LogSerialPortLost(CRichCtrl& log) {
  CString text;
  text.Format("Port %s lost: %s\r\n", Settings.Port.c_str(),
              SystemErrorText(ERROR_DEVICE_REMOVED).c_str());
  log.AddLine(text, 1);
}

DWORD CommThreadProc(void* param) {
  auto* p = static_cast<CommThreadParam*>(param);
  CComm* comm = p->Comm;
  CTessmarkDoc* doc = p->Doc;

  // The title shows the lines at once.
  DWORD status = 0;
  comm->GetModemStatus(&status);
  doc->OnModemStatus(status);

  comm->SetMask(EV_RXCHAR | EV_CTS | EV_DSR | EV_RLSD | EV_ERR);
  if (!comm->WaitEvent()) return static_cast<DWORD>(-1);

  BYTE buffer[1024];
  for (;;) {
    const DWORD mask = comm->WaitEventResult(TRUE);
    stage_trace::Hold(stage_trace::ReaderWoke, static_cast<std::uint32_t>(doc->IndicatorIndex));
    if (mask & EV_RXCHAR) {
      const int n = comm->Read(buffer, sizeof buffer, FALSE);
      if (n > 0) doc->OnSerialBytes(buffer, n);
    }
    if (mask & kModemEvents) {
      comm->GetModemStatus(&status);
      doc->OnModemStatus(status);
    }
    if (mask & EV_ERR) {
      COMSTAT stat;
      DWORD errors = 0;
      comm->ClearError(&stat, &errors);
    }
    if (mask == 0) break;
    comm->WaitEvent();
  }
  // A cleared mask ends the thread quietly; a device that went away is told
  // in the indicator's window, by the user-interface thread.
  if (comm->LastError == ERROR_DEVICE_REMOVED) doc->PostToView(WM_COMMAND, ID_SERIAL_PORT_LOST, 0);
  return 0;
}
