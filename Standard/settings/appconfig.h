// Settings of the application as a whole, kept in "Tarvex.DDE_Cfg" in the data folder.
#pragma once

#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"

class CAppConfig {
 public:
  CAppConfig() = default;

  // Reports "Cannot open [%s]" and keeps the record when the file is missing;
  // archive errors of a damaged file reach the caller as CArchiveException.
  void Load();
  // Reports "SetupDlg Cannot open [%s]" with the system's reason on a second
  // line when the file cannot be created.
  // Returns FALSE when nothing was written.
  BOOL Save();
  void Serialize(CArchive& ar);

  // The full path of the configuration file in DataFolder.
  static CString FileName();

  CString ServiceName;      // DDE service name as edited in the general setup
  CString SecondText;       // stored and loaded, read by nothing else
  SHORT TCPServerPort = 0;  // 16 bits: ports above 32767 are held as negative numbers
  DWORD AutoOpenMask = 0;   // bit i: indicator i opens at start-up
};
