#include "appconfig.h"

#include "app/tessmark_app.h"
#include "platform/core/messagebox.h"
#include "settings_file.h"

namespace {
constexpr int kConfigSchema = 1;
}

CString CAppConfig::FileName() {
  CString name;
  name.Format("%sTarvex.DDE_Cfg", DataFolder.c_str());
  return name;
}

void CAppConfig::Load() {
  const CString name = FileName();
  auto result = LoadSettingsFile(name, [this](CArchive& ar) { Serialize(ar); });
  if (result.step == SettingsFileResult::OpenFailed) {
    CString text;
    text.Format("Cannot open [%s]", name.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

BOOL CAppConfig::Save() {
  const CString name = FileName();
  auto result = StoreSettingsFile(name, [this](CArchive& ar) { Serialize(ar); });
  if (result.step == SettingsFileResult::OpenFailed) {
    CString text;
    text.Format("SetupDlg Cannot open [%s]\r\n%s", name.c_str(), result.error.Reason().c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (result.step == SettingsFileResult::WriteFailed) {
    ReportSaveFailure(result.error);
    return FALSE;
  }
  return TRUE;
}

void CAppConfig::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kConfigSchema;
    ar << ServiceName << SecondText;
    ar.StoreWidened16(TCPServerPort);
    ar << AutoOpenMask;
  } else {
    int schema = 0;  // every schema holds all four fields
    ar >> schema;
    ar >> ServiceName >> SecondText;
    TCPServerPort = ar.LoadNarrowed16();
    ar >> AutoOpenMask;
  }
}
