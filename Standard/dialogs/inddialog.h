// "Setup Indicators": the settings of all 20 indicators, one tab each, and which
// of them are enabled (open at start-up). OK saves the enabled indicators' files
// and, when the enabled set changed, the configuration.
#pragma once

#include "platform/window/dialog.h"
#include "settings/appconfig.h"
#include "settings/indsettings.h"

class CIndDialog : public CDialog {
 public:
  static constexpr int kIndicatorCount = 20;
  // Port list: COM1 … COM24, then these two, then the serial devices found.
  static constexpr int kComPortCount = 24;
  static constexpr int kTcpEntry = 24;
  static constexpr int kFileEntry = 25;
  // The line-setting lists: each entry's value (stop bits times ten). 56700, not 57600.
  static constexpr int kBauds[] = {1200,  2400,  4800,  9600,  12000,
                                   14400, 19200, 28800, 56700, 115200};
  static constexpr int kParityCodes[] = {0, 1, 2};  // "N", "O", "E"
  static constexpr int kDataBitValues[] = {7, 8};
  static constexpr int kStopBitCodes[] = {10, 15, 20};

  // `config` is the application's configuration: its auto-open mask is read at
  // start and, on OK, written and saved when it changed.
  explicit CIndDialog(CAppConfig& config, CWnd* parent = nullptr);
  ~CIndDialog() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNotify(UINT id, UINT code) override;

  void OnDeleteIndicator();
  void OnEditProfile();
  void OnSelchangePort();
  void OnCounting();
  void OnSelchangeTab();
  void OnBrowse();
  void OnCaptureOption();
  void OnAdvanced();
  void OnSelchangePrinter();
  void OnSendToPrinter();

  void StoreTab();
  void LoadTab();
  // Moves every field of the current tab's record: into it when `save`, else
  // out of it into the controls.
  void Exchange(bool save);
  void UpdatePortControls();
  void UpdateCaptureControls();
  void UpdateCountingControls();
  void FillProfileList();

  CIndSettings Records[kIndicatorCount];
  DWORD Mask = 0;
  int CurrentTab = 0;

  CTabCtrl Tabs;
  CButton Enabled;
  CEdit Name;
  CComboBox Profile;
  CComboBox Port;
  CComboBox Baud;
  CComboBox Parity;
  CComboBox DataBits;
  CComboBox StopBits;
  CEdit IPAddress;
  CEdit IPPort;
  CEdit PingInterval;
  CEdit WatchFile;
  CEdit Topic;
  CButton Counting;
  CEdit PieceWeight;
  CComboBox PieceUnit;
  CEdit SampleSize;
  CButton HotKeyOn;
  CButton HotKeyShift;
  CButton HotKeyCtrl;
  CButton HotKeyAlt;
  CComboBox HotKey;
  CEdit Wedge;
  CButton PrinterOutput;
  CButton StableWeights;
  CButton TimedCapture;
  CEdit OnValue;
  CComboBox OnUnit;
  CEdit OffValue;
  CComboBox OffUnit;
  CEdit Interval;
  CComboBox IntervalUnit;
  CEdit Sample;
  CComboBox Storage;
  CEdit Target;
  CButton Browse;
  CButton Advanced;
  CButton HideExcel;
  CButton PrintOn;
  CComboBox Printer;
  CButton ColumnNames;
  CButton LinePrinter;
  CButton SocketClient;
  CButton SetupClient;
  CEdit TargetWeight;
  CEdit Tolerance;
  CEdit ShiftTimes[CIndSettings::kShiftTimeCount];

 private:
  void FillLists();
  void FillStorageList();
  void FillPrinterList();
  // Chooses the port entry for `port`; a device path not in the list joins it.
  void ShowPort(const CString& port);
  CString ChosenPort(const CString& current) const;
  void ShowDlgItem(UINT id, bool show);

  CAppConfig& config_;
};
