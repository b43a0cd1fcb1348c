// An indicator document's life: construction, the start in OnNewDocument,
// the dispatch to its connection type, closing and destruction.
#include <stdexcept>

#include "app/doclist.h"
#include "app/tessmark_app.h"
#include "indicator/comm.h"
#include "indicator/tessmarkdoc.h"
#include "platform/core/messagebox.h"

CTessmarkDoc::CTessmarkDoc() {
  if (!InitializeCriticalSectionAndSpinCount(&ModemLock, 0)) {
    throw std::runtime_error("cannot create the modem lock");
  }
  for (int i = 0; i < 20; ++i) DisplayLine[i] = ' ';
  DisplayLine[20] = '\0';
}

CTessmarkDoc::~CTessmarkDoc() {
  // Leaving the list first keeps the DDE server and shared output from finding
  // a document that is half gone.
  RemoveDocFromList(this);
  // Normally stopped by the close and the view's destruction already; a
  // document destroyed without them must not leave a thread that reaches it.
  StopFileWatch();
  StopPingThread();
  if (Socket != nullptr) CloseSocket();
  if (TopicHsz != nullptr) DdeFreeStringHandle(DdeInst, TopicHsz);
  TopicHsz = nullptr;
  // Stops the reader thread before the buffers it writes go away.
  delete Comm;
  Comm = nullptr;
  DeleteDDEItems(Items);
  ItemCount = 0;
  ReleaseOutput();
  DeleteCriticalSection(&ModemLock);
}

BOOL CTessmarkDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;

  IndicatorIndex = CTessmarkApp::NewIndicatorIndex;
  try {
    Settings.Load(IndicatorIndex);
  } catch (const CArchiveException& e) {
    // The description names the file. What was read before the damage stands,
    // the rest keeps its defaults, and the indicator still opens; but where no
    // file stands under the name nothing was read at all, and opening would
    // reach a port nobody configured.
    CString text;
    text.Format("Archive Error [%s]", e.GetErrorMessage().c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    if (e.m_cause == CArchiveException::notAFile) return FALSE;
  }
  WeightUnit = Settings.OnThreshold.Unit;

  {
    CDevProfile profile;
    profile.Id = Settings.ProfileName;
    profile.Load(CDevProfile::FileName(Settings.ProfileName));
    profile.Compile(ProfileBlock);
  }

  AddDocToList(this);
  TopicHsz = DdeCreateStringHandleA(DdeInst, Settings.DDETopic, CP_WINANSI);
  CreateDDEItems(Items);
  ItemCount = kItemSlots;
  if (auto* info = static_cast<CDDEItemStr*>(Items[ItemINFO])) info->Set(kDdeBanner, TopicHsz);

  IsNewDay();
  ConnType = ConnTypeOf(Settings.Port);
  return Start();
}

int CTessmarkDoc::ConnTypeOf(const char* port) {
  const CString text(port);
  if (text.CompareNoCase("TCP/IP") == 0) return ConnTcp;
  if (text.CompareNoCase("File") == 0) return ConnFile;
  return ConnSerial;
}

BOOL CTessmarkDoc::Start() {
  if (CTessmarkApp::CommDisabled) {
    SetTitle("Communications Disabled");
    return TRUE;
  }
  if (!StartCommunications()) return FALSE;
  // Output starts from the view once OnNewDocument has returned.
  if (Settings.OutputFlags != 0) PostToView(WM_COMMAND, ID_START_OUTPUT, 0);
  return TRUE;
}

BOOL CTessmarkDoc::StartCommunications() {
  if (Settings.HotKeyOn) RegisterIndicatorHotKey();
  switch (ConnType) {
    case ConnTcp:
      StartTcpConnection();
      return TRUE;
    case ConnFile:
      StartFileWatch();
      return TRUE;
    default:
      OpenSerialPort();
      if (Comm == nullptr) return FALSE;
      ConfigurePort();
      return TRUE;
  }
}

void CTessmarkDoc::OnCloseDocument() {
  if (ConnType == ConnFile) StopFileWatch();
  {
    // From here on the worker threads post nothing: the view is going away.
    std::lock_guard<std::mutex> lock(view_lock_);
    closing_ = true;
  }
  CDocument::OnCloseDocument();
}
