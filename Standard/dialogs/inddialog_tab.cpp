// Moving one tab's record between the controls and the record, and the enabling
// that follows the port, the capture options, counting and printing.
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "field_exchange.h"
#include "inddialog.h"
#include "resources/dialog_templates.h"

namespace {

CString Formatted(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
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
  Exchange(true);
}

void CIndDialog::LoadTab() {
  Exchange(false);
  UpdatePortControls();
  UpdateCaptureControls();
  UpdateCountingControls();
  const BOOL printing = PrintOn.GetCheck() == BST_CHECKED;
  ColumnNames.EnableWindow(printing);
  Printer.EnableWindow(printing);
  LinePrinter.EnableWindow(printing);
}

// One list for both directions, so that no field is shown and then forgotten.
void CIndDialog::Exchange(bool save) {
  CDataExchange dx(this, save);
  CIndSettings& r = Records[CurrentTab];
  auto bit = [&](CButton& box, DWORD& flags, DWORD flag) {
    if (save) {
      flags = box.GetCheck() == BST_CHECKED ? flags | flag : flags & ~flag;
    } else {
      box.SetCheck(flags & flag ? BST_CHECKED : BST_UNCHECKED);
    }
  };
  // A list of values: the entry equal to the field; with none (either way) the
  // list keeps its choice and the field its value.
  auto value = [&](CComboBox& list, auto& field, const auto& values) {
    if (save) {
      if (int i = list.GetCurSel(); i >= 0 && i < static_cast<int>(std::size(values)))
        field = static_cast<std::remove_reference_t<decltype(field)>>(values[i]);
    } else {
      ChooseIfAny(list, IndexOf(values, field));
    }
  };
  // A list whose entry is the field's text, compared exactly.
  auto entry = [&](CComboBox& list, CString& field) {
    if (save) {
      if (int i = list.GetCurSel(); i != CB_ERR) field = list.GetLBText(i);
    } else {
      for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetLBText(i) == field) {
          list.SetCurSel(i);
          break;
        }
      }
    }
  };
  // A weight typed in the chosen unit, nothing converted; shown in `shown_unit`
  // (its own unit when none is given) with that unit chosen.
  auto weight = [&](CEdit& edit, CComboBox& unit, CWtVal& field, int shown_unit = -1) {
    if (save) {
      field = CWtVal(ReadDouble(edit), ChosenUnit(unit, field.Unit));
    } else {
      const BYTE u = shown_unit < 0 ? field.Unit : static_cast<BYTE>(shown_unit);
      edit.SetWindowText(Formatted("%g", field.GetRounded(u, 0.0)));
      unit.SetCurSel(u);
    }
  };

  if (save) {
    r.Port = ChosenPort(r.Port);
  } else {
    ShowPort(r.Port);
  }
  DDX_Text(&dx, IDC_IND_IP_ADDRESS, r.IPAddress);
  DDX_LeadingInt(&dx, IDC_IND_IP_PORT, r.TCPPort);
  DDX_LeadingInt(&dx, IDC_IND_PING, r.PingInterval);
  value(Baud, r.Baud, kBauds);
  value(Parity, r.Parity, kParityCodes);
  value(DataBits, r.DataBits, kDataBitValues);
  value(StopBits, r.StopBits, kStopBitCodes);
  DDX_Text(&dx, IDC_IND_WATCH_FILE, r.WatchFile);
  bit(Enabled, Mask, 1u << CurrentTab);
  DDX_Text(&dx, IDC_IND_NAME, r.Name);
  // The profile box's edit text, whether or not such a profile file exists.
  DDX_Text(&dx, IDC_IND_PROFILE, r.ProfileName);

  weight(OnValue, OnUnit, r.OnThreshold);
  weight(OffValue, OffUnit, r.OffThreshold);
  DDX_LeadingInt(&dx, IDC_IND_SAMPLE, r.Sample);
  DDX_Text(&dx, IDC_IND_TOPIC, r.DDETopic);
  if (save) r.OutputFlags = 0;  // cleared, then each option's bit
  bit(PrinterOutput, r.OutputFlags, CIndSettings::OutputPrinter);
  bit(StableWeights, r.OutputFlags, CIndSettings::OutputStable);
  bit(TimedCapture, r.OutputFlags, CIndSettings::OutputTimed);

  if (save) {
    const int plug_in = Storage.GetCurSel();
    r.PlugInName = plug_in == CB_ERR ? CString() : Storage.GetLBText(plug_in);
  } else if (r.PlugInName.IsEmpty() || Storage.SelectString(0, r.PlugInName) == CB_ERR) {
    // The list's own prefix search, from the second entry round to the first.
    Storage.SetCurSel(-1);
  }
  DDX_Text(&dx, IDC_IND_TARGET_FILE, r.OutputTarget);

  DDX_CheckFlag(&dx, IDC_IND_COUNTING, r.CountingOn);
  // The piece weight is shown in pounds whatever unit it is kept in.
  weight(PieceWeight, PieceUnit, r.PieceWeight, UnitPound);
  DDX_LeadingInt(&dx, IDC_IND_SAMPLE_SIZE, r.SampleSize);
  DDX_LeadingDouble(&dx, IDC_IND_TARGET, r.Target);
  DDX_LeadingDouble(&dx, IDC_IND_TOLERANCE, r.Tolerance);

  for (int i = 0; i < CIndSettings::kShiftTimeCount; ++i) {
    if (save) {
      r.ShiftTimes[i] = ReadShiftTime(ShiftTimes[i].GetWindowText());
    } else {
      CString shown;
      shown.Format("%d:%02d", r.ShiftTimes[i] / 100, r.ShiftTimes[i] % 100);
      ShiftTimes[i].SetWindowText(shown);
    }
  }
  DDX_LeadingInt(&dx, IDC_IND_INTERVAL, r.TimedCount);
  if (save) {
    // An interval unit the list could not show is stored as milliseconds.
    r.TimedUnit = IntervalUnit.GetCurSel() == CB_ERR ? 0 : IntervalUnit.GetCurSel();
    r.ClientLineOn = SocketClient.GetCheck() == BST_CHECKED ? 1 : 0;
  } else {
    IntervalUnit.SetCurSel(r.TimedUnit);
    SocketClient.SetCheck(r.ClientLineOn == 1 ? BST_CHECKED : BST_UNCHECKED);
  }

  DDX_CheckFlag(&dx, IDC_IND_PRINT_ON, r.PrintOn);
  DDX_CheckFlag(&dx, IDC_IND_COLUMN_NAMES, r.ColumnNames);
  DDX_CheckFlag(&dx, IDC_IND_LINE_PRINTER, r.LinePrinter);
  // An empty printer or key list keeps the record's value.
  entry(Printer, r.Printer);

  DDX_CheckFlag(&dx, IDC_IND_HOTKEY_ON, r.HotKeyOn);
  DDX_CheckFlag(&dx, IDC_IND_HOTKEY_SHIFT, r.HotKeyShift);
  DDX_CheckFlag(&dx, IDC_IND_HOTKEY_CTRL, r.HotKeyCtrl);
  DDX_CheckFlag(&dx, IDC_IND_HOTKEY_ALT, r.HotKeyAlt);
  entry(HotKey, r.HotKey);
  DDX_Text(&dx, IDC_IND_WEDGE, r.WedgeTemplate);
  // Bit 0 of the plug-in options: "Hide Excel".
  if (save) {
    r.PlugInOptions = HideExcel.GetCheck() == BST_CHECKED ? 1 : 0;
  } else {
    HideExcel.SetCheck(r.PlugInOptions & 1 ? BST_CHECKED : BST_UNCHECKED);
  }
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
