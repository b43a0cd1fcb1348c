#include "inddialog.h"

#include "capturedlg.h"
#include "platform/core/messagebox.h"
#include "profdlg.h"
#include "resources/dialog_templates.h"
#include "settings/devprofile.h"
#include "settings/settings_file.h"

namespace {

constexpr DlgMessage<CIndDialog> kMessageMap[] = {
    {IDC_IND_DELETE, BN_CLICKED, &CIndDialog::OnDeleteIndicator},
    {IDC_IND_EDIT_PROFILE, BN_CLICKED, &CIndDialog::OnEditProfile},
    {IDC_IND_PORT, CBN_SELCHANGE, &CIndDialog::OnSelchangePort},
    {IDC_IND_COUNTING, BN_CLICKED, &CIndDialog::OnCounting},
    {IDC_IND_TABS, TCN_SELCHANGE, &CIndDialog::OnSelchangeTab},
    {IDC_IND_BROWSE, BN_CLICKED, &CIndDialog::OnBrowse},
    {IDC_IND_PRINTER_OUTPUT, BN_CLICKED, &CIndDialog::OnCaptureOption},
    {IDC_IND_STABLE_WEIGHTS, BN_CLICKED, &CIndDialog::OnCaptureOption},
    {IDC_IND_TIMED_CAPTURE, BN_CLICKED, &CIndDialog::OnCaptureOption},
    {IDC_IND_ADVANCED, BN_CLICKED, &CIndDialog::OnAdvanced},
    {IDC_IND_PRINTER, CBN_SELCHANGE, &CIndDialog::OnSelchangePrinter},
    {IDC_IND_PRINT_ON, BN_CLICKED, &CIndDialog::OnSendToPrinter},
};

}  // namespace

CIndDialog::CIndDialog(CAppConfig& config, CWnd* parent)
    : CDialog(SetupIndicatorsTemplate, parent), config_(config) {
  // What a newly enabled indicator starts from; enabled ones are read from their files.
  for (int i = 0; i < kIndicatorCount; ++i) {
    CIndSettings& r = Records[i];
    r.Name.Empty();
    r.Port.Format("COM%d", i + 1);
    r.Baud = 9600;
    r.Parity = 0;
    r.DataBits = 8;
    r.StopBits = 10;
    r.ProfileName = "SMA_DMD";
    r.OnThreshold = CWtVal(1500.0, UnitPound);
    r.OffThreshold = CWtVal(0.0, UnitPound);
    r.Sample = 0;
    r.DDETopic.Empty();
    r.OutputFlags = 0;
    r.PlugInName.Empty();
  }
}

CIndDialog::~CIndDialog() = default;

void CIndDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_IND_TABS, Tabs);
  DDX_Control(dx, IDC_IND_ENABLED, Enabled);
  DDX_Control(dx, IDC_IND_NAME, Name);
  DDX_Control(dx, IDC_IND_PROFILE, Profile);
  DDX_Control(dx, IDC_IND_PORT, Port);
  DDX_Control(dx, IDC_IND_BAUD, Baud);
  DDX_Control(dx, IDC_IND_PARITY, Parity);
  DDX_Control(dx, IDC_IND_DATA_BITS, DataBits);
  DDX_Control(dx, IDC_IND_STOP_BITS, StopBits);
  DDX_Control(dx, IDC_IND_IP_ADDRESS, IPAddress);
  DDX_Control(dx, IDC_IND_IP_PORT, IPPort);
  DDX_Control(dx, IDC_IND_PING, PingInterval);
  DDX_Control(dx, IDC_IND_WATCH_FILE, WatchFile);
  DDX_Control(dx, IDC_IND_TOPIC, Topic);
  DDX_Control(dx, IDC_IND_COUNTING, Counting);
  DDX_Control(dx, IDC_IND_PIECE_WEIGHT, PieceWeight);
  DDX_Control(dx, IDC_IND_PIECE_UNIT, PieceUnit);
  DDX_Control(dx, IDC_IND_SAMPLE_SIZE, SampleSize);
  DDX_Control(dx, IDC_IND_HOTKEY_ON, HotKeyOn);
  DDX_Control(dx, IDC_IND_HOTKEY_SHIFT, HotKeyShift);
  DDX_Control(dx, IDC_IND_HOTKEY_CTRL, HotKeyCtrl);
  DDX_Control(dx, IDC_IND_HOTKEY_ALT, HotKeyAlt);
  DDX_Control(dx, IDC_IND_HOTKEY, HotKey);
  DDX_Control(dx, IDC_IND_WEDGE, Wedge);
  DDX_Control(dx, IDC_IND_PRINTER_OUTPUT, PrinterOutput);
  DDX_Control(dx, IDC_IND_STABLE_WEIGHTS, StableWeights);
  DDX_Control(dx, IDC_IND_TIMED_CAPTURE, TimedCapture);
  DDX_Control(dx, IDC_IND_ON, OnValue);
  DDX_Control(dx, IDC_IND_ON_UNIT, OnUnit);
  DDX_Control(dx, IDC_IND_OFF, OffValue);
  DDX_Control(dx, IDC_IND_OFF_UNIT, OffUnit);
  DDX_Control(dx, IDC_IND_INTERVAL, Interval);
  DDX_Control(dx, IDC_IND_INTERVAL_UNIT, IntervalUnit);
  DDX_Control(dx, IDC_IND_SAMPLE, Sample);
  DDX_Control(dx, IDC_IND_STORAGE, Storage);
  DDX_Control(dx, IDC_IND_TARGET_FILE, Target);
  DDX_Control(dx, IDC_IND_BROWSE, Browse);
  DDX_Control(dx, IDC_IND_ADVANCED, Advanced);
  DDX_Control(dx, IDC_IND_HIDE_EXCEL, HideExcel);
  DDX_Control(dx, IDC_IND_PRINT_ON, PrintOn);
  DDX_Control(dx, IDC_IND_PRINTER, Printer);
  DDX_Control(dx, IDC_IND_COLUMN_NAMES, ColumnNames);
  DDX_Control(dx, IDC_IND_LINE_PRINTER, LinePrinter);
  DDX_Control(dx, IDC_IND_SOCKET_CLIENT, SocketClient);
  DDX_Control(dx, IDC_IND_SETUP_CLIENT, SetupClient);
  DDX_Control(dx, IDC_IND_TARGET, TargetWeight);
  DDX_Control(dx, IDC_IND_TOLERANCE, Tolerance);
  DDX_Control(dx, IDC_IND_SHIFT1, ShiftTimes[0]);
  DDX_Control(dx, IDC_IND_SHIFT2, ShiftTimes[1]);
  DDX_Control(dx, IDC_IND_SHIFT3, ShiftTimes[2]);
}

void CIndDialog::OnNotify(UINT id, UINT code) {
  if (!DispatchDlgMessage(kMessageMap, this, id, code)) CDialog::OnNotify(id, code);
}

BOOL CIndDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  Mask = config_.AutoOpenMask;
  for (int i = 0; i < kIndicatorCount; ++i) {
    if (!(Mask & (1u << i))) continue;
    try {
      Records[i].Load(i);
    } catch (const CArchiveException& e) {
      // A damaged file keeps what was read before the damage; the user sees why.
      CString text;
      text.Format("%s\r\n%s", CIndSettings::FileName(i).c_str(), e.GetErrorMessage().c_str());
      AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
  }
  Tabs.SetMinTabWidth(4 * AverageCharWidth());
  for (int i = 0; i < kIndicatorCount; ++i) {
    CString label;
    label.Format("%d", i + 1);
    Tabs.InsertItem(i, label);
  }
  FillLists();
  LoadTab();
  return TRUE;
}

void CIndDialog::OnOK() {
  StoreTab();
  if (Mask != config_.AutoOpenMask) {
    config_.AutoOpenMask = Mask;
    config_.Save();
  }
  for (int i = 0; i < kIndicatorCount; ++i) {
    if (Mask & (1u << i)) Records[i].Save(i);
  }
  EndDialog(IDOK);
}

void CIndDialog::OnDeleteIndicator() {
  Name.SetWindowText("");
  Enabled.SetCheck(BST_UNCHECKED);
}

void CIndDialog::OnEditProfile() {
  const CString id = Profile.GetWindowText();
  CDevProfile profile;
  // A profile never saved starts from the defaults, without a word. A name that
  // could reach outside the profile folder is not read; the profile dialog
  // refuses to save under it.
  if (IsUsableProfileId(id)) {
    try {
      LoadSettingsFile(CDevProfile::FileName(id), [&](CArchive& ar) { profile.Serialize(ar); });
    } catch (const CArchiveException& e) {
      CString text;
      text.Format("Archive Error [%s]", e.GetErrorMessage().c_str());
      AfxMessageBox(text, MB_OK);
    }
  }
  profile.Id = id;
  CProfDlg dialog(&profile);
  if (dialog.DoModal() != IDOK) return;
  FillProfileList();
  Profile.SetWindowText(profile.Id);
}

void CIndDialog::OnSelchangePort() {
  UpdatePortControls();
}

void CIndDialog::OnCounting() {
  UpdateCountingControls();
}

void CIndDialog::OnSelchangeTab() {
  int n = Tabs.GetCurSel();
  if (n == CurrentTab || n < 0) return;
  StoreTab();
  CurrentTab = n;
  LoadTab();
}

void CIndDialog::OnBrowse() {
  CFileDialog dialog(FALSE, "XLS", Target.GetWindowText(), 0, "Excel Files (*.XLS)|*.XLS||");
  if (dialog.DoModal() == IDOK) Target.SetWindowText(dialog.GetPathName());
}

void CIndDialog::OnCaptureOption() {
  UpdateCaptureControls();
}

void CIndDialog::OnAdvanced() {
  CCaptureDlg dialog(&Records[CurrentTab].Capture);
  dialog.DoModal();
}

void CIndDialog::OnSelchangePrinter() {
  CIndSettings& r = Records[CurrentTab];
  r.PrintOn = PrintOn.GetCheck();
  r.ColumnNames = ColumnNames.GetCheck();
  r.LinePrinter = LinePrinter.GetCheck();
  int chosen = Printer.GetCurSel();
  if (chosen != CB_ERR) r.Printer = Printer.GetLBText(chosen);
  LoadTab();
}

void CIndDialog::OnSendToPrinter() {
  OnSelchangePrinter();
}
