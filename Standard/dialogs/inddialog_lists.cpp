// The lists of the indicator setup: ports (with the serial devices of this
// machine), line settings, units, output plug-ins, printers, hot keys, profiles.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "inddialog.h"
#include "indicator/hotkey_table.h"
#include "platform/fs/find_file.h"
#include "printer_names.h"
#include "settings/wtval.h"

namespace {

// Serial devices by their stable names first, then the USB adapters' plain
// names, each group in name order.
std::vector<std::string> SerialDevices() {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  auto add = [&](const char* folder, const char* prefix) {
    std::vector<std::string> group;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) group.push_back(entry.path().string());
    }
    std::sort(group.begin(), group.end());
    found.insert(found.end(), group.begin(), group.end());
  };
  add("/dev/serial/by-id", "");
  add("/dev", "ttyUSB");
  add("/dev", "ttyACM");
  return found;
}

}  // namespace

void CIndDialog::FillLists() {
  for (int i = 1; i <= kComPortCount; ++i) {
    CString name;
    name.Format("COM%d", i);
    Port.AddString(name);
  }
  Port.AddString("TCP/IP");
  Port.AddString("File");
  for (const std::string& device : SerialDevices()) Port.AddString(device.c_str());

  for (int baud : kBauds) {
    CString text;
    text.Format("%d", baud);
    Baud.AddString(text);
  }
  for (int bits : kDataBitValues) {
    CString text;
    text.Format("%d", bits);
    DataBits.AddString(text);
  }
  for (const char* parity : {"N", "O", "E"}) Parity.AddString(parity);
  for (int code : kStopBitCodes) {
    CString text;
    text.Format("%g", code / 10.0);
    StopBits.AddString(text);
  }
  FillStorageList();
  for (CComboBox* units : {&OnUnit, &OffUnit, &PieceUnit}) {
    for (const char* label : UnitLabels) units->AddString(label);
  }
  FillPrinterList();
  for (const HotKeyEntry& key : HotKeyTable) HotKey.AddString(key.Name);
  FillProfileList();
}

void CIndDialog::FillStorageList() {
  // "Tarvex_Excel2002.so" offers "Excel2002"; an underscore shows as a blank.
  CString pattern = ProgramFolder + "CapDLLs/Tarvex_*.so";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (!find) return;
  do {
    CString name(found.cFileName + 7);
    int dot = name.Find('.');
    if (dot >= 0) name = name.Left(dot);
    name.Replace('_', ' ');
    Storage.AddString(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

void CIndDialog::FillPrinterList() {
  std::vector<CString> names;
  bool has_default = false;
  // A listing that fails leaves the list empty, without the default either.
  if (!ListPrinters(&names, &has_default)) return;
  if (has_default) Printer.InsertString(0, "[Default Printer]");
  for (const CString& name : names) Printer.InsertString(-1, name);
  Printer.SetCurSel(0);
}

void CIndDialog::FillProfileList() {
  Profile.ResetContent();
  CString pattern = DataFolder + "DevProfiles/*.DDE_Prof";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (!find) return;
  do {
    CString name(found.cFileName);
    int dot = name.Find('.');
    Profile.AddString(dot >= 0 ? name.Left(dot) : name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

void CIndDialog::ShowPort(const CString& port) {
  int entry = CB_ERR;
  if (port == "File") {
    entry = kFileEntry;
  } else if (port == "TCP/IP") {
    entry = kTcpEntry;
  } else {
    for (int i = 0; i < kComPortCount && entry == CB_ERR; ++i) {
      if (Port.GetLBText(i) == port) entry = i;
    }
    // A device path is offered as it was saved, even when the device is not here now.
    for (int i = kFileEntry + 1; i < Port.GetCount() && entry == CB_ERR; ++i) {
      if (Port.GetLBText(i) == port) entry = i;
    }
    if (entry == CB_ERR && !port.IsEmpty() && port[0] == '/') entry = Port.AddString(port);
  }
  // Anything else leaves the choice of the tab shown before.
  if (entry != CB_ERR) Port.SetCurSel(entry);
}

CString CIndDialog::ChosenPort(const CString& current) const {
  const int c = Port.GetCurSel();
  if (c == CB_ERR) return current;
  if (c < kComPortCount) {
    CString name;
    name.Format("COM%d", c + 1);
    return name;
  }
  if (c == kTcpEntry) return "TCP/IP";
  if (c == kFileEntry) return "File";
  return Port.GetLBText(c);
}
