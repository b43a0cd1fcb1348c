// Moving one tab's record between the controls and the record, and the enabling
// that follows the port, the capture options, counting and printing.
#include <cstdlib>

#include "inddialog.h"
#include "indicator/hotkey_table.h"
#include "resources/dialog_templates.h"

namespace {

CString Formatted(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

int ReadInt(const CEdit& edit) {
  return std::atoi(edit.GetWindowText());
}

double ReadDouble(const CEdit& edit) {
  return std::atof(edit.GetWindowText());
}

// The entry of `values` equal to `value`; -1 when none.
template <std::size_t N>
int IndexOf(const int (&values)[N], int value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] == value) return static_cast<int>(i);
  }
  return -1;
}

// Chooses `index` when it is an entry; otherwise the list keeps its choice.
void ChooseIfAny(CComboBox& list, int index) {
  if (index >= 0 && index < list.GetCount()) list.SetCurSel(index);
}

// The chosen unit; with none chosen (a unit code the list has no entry for) the
// record's own unit stays.
BYTE ChosenUnit(const CComboBox& list, BYTE current) {
  int i = list.GetCurSel();
  return i == CB_ERR ? current : static_cast<BYTE>(i);
}

// "6:30" gives 630, "630" too.
SHORT ReadShiftTime(const CString& text) {
  int colon = text.Find(':');
  if (colon < 0) return static_cast<SHORT>(std::atoi(text));
  return static_cast<SHORT>(std::atoi(text) * 100 + std::atoi(text.Mid(colon + 1)));
}

}  // namespace

void CIndDialog::StoreTab() {
  CIndSettings& r = Records[CurrentTab];
  r.Port = ChosenPort(r.Port);
  r.IPAddress = IPAddress.GetWindowText();
  r.TCPPort = ReadInt(IPPort);
  r.PingInterval = ReadInt(PingInterval);
  if (int i = Baud.GetCurSel(); i >= 0 && i < static_cast<int>(std::size(kBauds)))
    r.Baud = kBauds[i];
  if (int i = Parity.GetCurSel(); i >= 0 && i < 3) r.Parity = static_cast<BYTE>(i);
  if (int i = DataBits.GetCurSel(); i >= 0 && i < 2)
    r.DataBits = static_cast<BYTE>(kDataBitValues[i]);
  if (int i = StopBits.GetCurSel(); i >= 0 && i < 3)
    r.StopBits = static_cast<BYTE>(kStopBitCodes[i]);

  r.WatchFile = WatchFile.GetWindowText();
  if (Enabled.GetCheck() == BST_CHECKED) {
    Mask |= 1u << CurrentTab;
  } else {
    Mask &= ~(1u << CurrentTab);
  }
  r.Name = Name.GetWindowText();
  r.ProfileName = Profile.GetWindowText();

  r.OnThreshold = CWtVal(ReadDouble(OnValue), ChosenUnit(OnUnit, r.OnThreshold.Unit));
  r.OffThreshold = CWtVal(ReadDouble(OffValue), ChosenUnit(OffUnit, r.OffThreshold.Unit));
  r.Sample = ReadInt(Sample);
  r.DDETopic = Topic.GetWindowText();
  r.OutputFlags = 0;
  if (PrinterOutput.GetCheck() == BST_CHECKED) r.OutputFlags += 1;
  if (StableWeights.GetCheck() == BST_CHECKED) r.OutputFlags += 2;
  if (TimedCapture.GetCheck() == BST_CHECKED) r.OutputFlags += 4;

  int plug_in = Storage.GetCurSel();
  r.PlugInName = plug_in == CB_ERR ? CString() : Storage.GetLBText(plug_in);
  r.OutputTarget = Target.GetWindowText();
  r.CountingOn = Counting.GetCheck() == BST_CHECKED ? 1 : 0;
  r.PieceWeight = CWtVal(ReadDouble(PieceWeight), ChosenUnit(PieceUnit, r.PieceWeight.Unit));
  r.SampleSize = ReadInt(SampleSize);

  for (int i = 0; i < CIndSettings::kShiftTimeCount; ++i)
    r.ShiftTimes[i] = ReadShiftTime(ShiftTimes[i].GetWindowText());
  r.Target = ReadDouble(TargetWeight);
  r.Tolerance = ReadDouble(Tolerance);
  r.TimedCount = ReadInt(Interval);
  // An interval unit the list could not show is stored as milliseconds.
  r.TimedUnit = IntervalUnit.GetCurSel() == CB_ERR ? 0 : IntervalUnit.GetCurSel();
  r.ClientLineOn = SocketClient.GetCheck() == BST_CHECKED ? 1 : 0;

  r.PrintOn = PrintOn.GetCheck() == BST_CHECKED ? 1 : 0;
  r.ColumnNames = ColumnNames.GetCheck() == BST_CHECKED ? 1 : 0;
  r.LinePrinter = LinePrinter.GetCheck() == BST_CHECKED ? 1 : 0;
  // An empty printer or key list keeps the record's value.
  if (int i = Printer.GetCurSel(); i != CB_ERR) r.Printer = Printer.GetLBText(i);

  r.HotKeyOn = HotKeyOn.GetCheck() == BST_CHECKED ? 1 : 0;
  r.HotKeyShift = HotKeyShift.GetCheck() == BST_CHECKED ? 1 : 0;
  r.HotKeyCtrl = HotKeyCtrl.GetCheck() == BST_CHECKED ? 1 : 0;
  r.HotKeyAlt = HotKeyAlt.GetCheck() == BST_CHECKED ? 1 : 0;
  if (int i = HotKey.GetCurSel(); i != CB_ERR) r.HotKey = HotKey.GetLBText(i);
  r.WedgeTemplate = Wedge.GetWindowText();
  r.PlugInOptions = HideExcel.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CIndDialog::LoadTab() {
  const CIndSettings& r = Records[CurrentTab];
  ShowPort(r.Port);
  UpdatePortControls();
  IPAddress.SetWindowText(r.IPAddress);
  IPPort.SetWindowText(Number(r.TCPPort));
  PingInterval.SetWindowText(Number(r.PingInterval));
  ChooseIfAny(Baud, IndexOf(kBauds, r.Baud));
  ChooseIfAny(DataBits, IndexOf(kDataBitValues, r.DataBits));
  ChooseIfAny(Parity, r.Parity);
  ChooseIfAny(StopBits, IndexOf(kStopBitCodes, r.StopBits));

  WatchFile.SetWindowText(r.WatchFile);
  Enabled.SetCheck(Mask & (1u << CurrentTab) ? BST_CHECKED : BST_UNCHECKED);
  Name.SetWindowText(r.Name);
  Profile.SetWindowText(r.ProfileName);

  OnValue.SetWindowText(Formatted("%g", r.OnThreshold.GetRounded(r.OnThreshold.Unit, 0.0)));
  OnUnit.SetCurSel(r.OnThreshold.Unit);
  OffValue.SetWindowText(Formatted("%g", r.OffThreshold.GetRounded(r.OffThreshold.Unit, 0.0)));
  OffUnit.SetCurSel(r.OffThreshold.Unit);

  Sample.SetWindowText(Number(r.Sample));
  Topic.SetWindowText(r.DDETopic);
  PrinterOutput.SetCheck(r.OutputFlags & 1 ? BST_CHECKED : BST_UNCHECKED);
  StableWeights.SetCheck(r.OutputFlags & 2 ? BST_CHECKED : BST_UNCHECKED);
  TimedCapture.SetCheck(r.OutputFlags & 4 ? BST_CHECKED : BST_UNCHECKED);

  // The list's own prefix search, from the second entry round to the first.
  if (r.PlugInName.IsEmpty() || Storage.SelectString(0, r.PlugInName) == CB_ERR)
    Storage.SetCurSel(-1);
  Target.SetWindowText(r.OutputTarget);
  UpdateCaptureControls();

  Counting.SetCheck(r.CountingOn ? BST_CHECKED : BST_UNCHECKED);
  // The piece weight is shown in pounds whatever unit it is kept in.
  PieceWeight.SetWindowText(Formatted("%g", r.PieceWeight.GetRounded(UnitPound, 0.0)));
  PieceUnit.SetCurSel(UnitPound);
  SampleSize.SetWindowText(Number(r.SampleSize));
  TargetWeight.SetWindowText(Formatted("%g", r.Target));
  Tolerance.SetWindowText(Formatted("%g", r.Tolerance));
  UpdateCountingControls();

  for (int i = 0; i < CIndSettings::kShiftTimeCount; ++i) {
    CString text;
    text.Format("%d:%02d", r.ShiftTimes[i] / 100, r.ShiftTimes[i] % 100);
    ShiftTimes[i].SetWindowText(text);
  }
  Interval.SetWindowText(Number(r.TimedCount));
  IntervalUnit.SetCurSel(r.TimedUnit);
  SocketClient.SetCheck(r.ClientLineOn == 1 ? BST_CHECKED : BST_UNCHECKED);

  PrintOn.SetCheck(r.PrintOn ? BST_CHECKED : BST_UNCHECKED);
  ColumnNames.SetCheck(r.ColumnNames ? BST_CHECKED : BST_UNCHECKED);
  LinePrinter.SetCheck(r.LinePrinter ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < Printer.GetCount(); ++i) {
    if (Printer.GetLBText(i) == r.Printer) {
      Printer.SetCurSel(i);
      break;
    }
  }
  const BOOL printing = PrintOn.GetCheck() == BST_CHECKED;
  ColumnNames.EnableWindow(printing);
  Printer.EnableWindow(printing);
  LinePrinter.EnableWindow(printing);

  HotKeyOn.SetCheck(r.HotKeyOn ? BST_CHECKED : BST_UNCHECKED);
  HotKeyShift.SetCheck(r.HotKeyShift ? BST_CHECKED : BST_UNCHECKED);
  HotKeyCtrl.SetCheck(r.HotKeyCtrl ? BST_CHECKED : BST_UNCHECKED);
  HotKeyAlt.SetCheck(r.HotKeyAlt ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < kHotKeyCount; ++i) {
    if (r.HotKey == HotKeyTable[i].Name) {
      HotKey.SetCurSel(i);
      break;
    }
  }
  Wedge.SetWindowText(r.WedgeTemplate);
  HideExcel.SetCheck(r.PlugInOptions & 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CIndDialog::ShowDlgItem(UINT id, bool show) {
  if (CDlgItem* item = GetDlgItem(id)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CIndDialog::UpdatePortControls() {
  const int c = Port.GetCurSel();
  // No choice (-1) shows the serial line's settings too; a device path found on
  // this machine is a serial port.
  const bool serial = c < kComPortCount || c > kFileEntry;
  for (UINT id : {IDC_IND_BAUD, IDC_IND_DATA_BITS, IDC_IND_PARITY, IDC_IND_STOP_BITS,
                  IDC_IND_BAUD_LABEL, IDC_IND_DATA_LABEL, IDC_IND_PARITY_LABEL, IDC_IND_STOP_LABEL})
    ShowDlgItem(id, serial);
  for (UINT id : {IDC_IND_IP_ADDRESS, IDC_IND_IP_PORT, IDC_IND_PING, IDC_IND_IP_ADDRESS_LABEL,
                  IDC_IND_IP_PORT_LABEL, IDC_IND_PING_LABEL})
    ShowDlgItem(id, c == kTcpEntry);
  for (UINT id : {IDC_IND_WATCH_FILE, IDC_IND_WATCH_LABEL}) ShowDlgItem(id, c == kFileEntry);
}

void CIndDialog::UpdateCaptureControls() {
  const bool stable = StableWeights.GetCheck() == BST_CHECKED;
  const bool timed = TimedCapture.GetCheck() == BST_CHECKED;
  const BOOL any = PrinterOutput.GetCheck() == BST_CHECKED || stable || timed;
  Storage.EnableWindow(any);
  Target.EnableWindow(any);
  Browse.EnableWindow(any);
  Advanced.EnableWindow(any);
  HideExcel.EnableWindow(any);
  SocketClient.EnableWindow(any);
  SetupClient.EnableWindow(any);
  OnValue.EnableWindow(stable);
  OnUnit.EnableWindow(stable);
  OffValue.EnableWindow(stable);
  OffUnit.EnableWindow(stable);
  Sample.EnableWindow(stable);
  Interval.EnableWindow(timed);
}

void CIndDialog::UpdateCountingControls() {
  const BOOL counting = Counting.GetCheck() == BST_CHECKED;
  PieceWeight.EnableWindow(counting);
  PieceUnit.EnableWindow(counting);
  SampleSize.EnableWindow(counting);
}
