// The application object and the program-wide values it sets at start-up.
#pragma once

#include "../netserver/netserver.h"
#include "../platform/core/cstring.h"
#include "../platform/window/shellapi.h"
#include "../platform/window/winapp.h"
#include "../settings/appconfig.h"

constexpr UINT ID_OPEN_INDICATORS = 11000;
constexpr UINT ID_REPAIR_DATABASE = 32771;
constexpr UINT ID_COMPACT_DATABASE = 32772;
constexpr UINT ID_ERASE_TRANSACTIONS = 32773;
constexpr UINT ID_SETUP_INDICATORS = 32774;
constexpr UINT ID_GENERAL_SETUP = 32778;
constexpr UINT IDR_TESSMARKTYPE = 129;
constexpr int kMaxIndicators = 20;
// Between closing every indicator and opening them again, so ports and
// connections are released before they are taken anew.
constexpr DWORD kIndicatorReopenDelayMs = 3000;

class CTessmarkApp : public CWinApp {
 public:
  static constexpr const char* kServiceName = "TARVEX";

  CTessmarkApp();

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL OnCmdMsg(UINT id) override;

  // Command 11000: one document per auto-open bit, in index order, then tile.
  void OpenIndicatorWindows();
  void OnAppAbout();
  void OnRepairDatabase();
  void OnCompactDatabase();
  void OnEraseTransactions();
  // The indicator setup dialog; on OK every document closes, 3 s pass, and 11000 reopens them.
  void OnSetupIndicators();
  void OnGeneralSetup();

  CAppConfig Config;
  // The clients the network output server serves at once, sized at start to
  // the files the program may open.
  int NetworkClients = kMaxClients;
  // The indicator index (0..19) the next new document takes.
  static int NewIndicatorIndex;
  // The registered DDE service name: always "TARVEX".
  CString ServiceName;
  // Set by SHIFT at start-up or by an invalid control code in a profile; read by
  // every starting document. Never cleared during a run.
  static int CommDisabled;

 protected:
  // The modal dialogs of the Tools and Help menus; each returns how it ended.
  virtual int RunIndicatorSetupDialog();
  virtual int RunGeneralSetupDialog();
  virtual int RunAboutDialog();
};

// Folders end in "/" (the separator of this platform), as the file-name formats expect.
extern CString AppName;
extern CString ProgramFolder;
extern CString DataFolder;
// The single-instance lock, held from start-up to ExitInstance.
extern HANDLE InstanceMutex;

// The folder of `module_file_name`, ending in "/"; for a program file in a
// "bin/" folder with "../lib/tarvex/" beside it (as installed), that folder.
CString ProgramFolderOf(const char* module_file_name);
// The first folder holding "Tarvex.DDE_Cfg": the program folder, then the
// versioned and the plain maker's folder under `common_appdata`. When none holds
// it, the versioned folder (made when missing), where setup will save it.
CString ChooseDataFolder(const CString& program_folder, const CString& common_appdata);
// Shows the window when its title begins with AppName and a blank; TRUE always.
BOOL FindRunningInstanceProc(HWND wnd, LPARAM param);
