#include "indsettings.h"

#include "app/tessmark_app.h"
#include "settings_file.h"

namespace {

// Files before schema 2 stored the plug-in as a number: 0, 1, 2 for these names.
constexpr const char* OldPlugInNames[] = {"Excel 97", "Excel 2000", "Excel 2002 (XP)"};

}  // namespace

CIndSettings::CIndSettings()
    : Name("(Untitled)"),
      Port("COM1"),
      ClientWindowText("1"),
      MaterialText("Enter Material"),
      PartNumberText("Enter Part Number"),
      Printer("[Default Printer]"),
      HotKey("W"),
      WedgeTemplate("*W%0D") {}

CString CIndSettings::FileName(int index) {
  CString name;
  name.Format("%sIND%d.DDE_Ind", DataFolder.c_str(), index + 1);
  return name;
}

void CIndSettings::Load(int index) {
  // A file that does not open is the rule for an indicator never saved: it keeps
  // what it has, without a message.
  LoadSettingsFile(FileName(index), [this](CArchive& ar) { Serialize(ar); });
}

BOOL CIndSettings::Save(int index) {
  auto result = StoreSettingsFile(FileName(index), [this](CArchive& ar) { Serialize(ar); });
  if (result.step == SettingsFileResult::Done) return TRUE;
  ReportSaveFailure(result.error);
  return FALSE;
}

void CIndSettings::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kSchema;
    ar << Name << Port << IPAddress << TCPPort << PingInterval << Baud;
    ar.StoreWidened8(Parity);
    ar.StoreWidened8(DataBits);
    ar.StoreWidened8(StopBits);
    ar << WatchFile << ProfileName;
    OnThreshold.Serialize(ar);
    OffThreshold.Serialize(ar);
    ar << Sample << DDETopic << OutputFlags << PlugInName << OutputTarget << Reserved << CountingOn;
    PieceWeight.Serialize(ar);
    ar << SampleSize;
    ar << kShiftTimeCount;
    for (SHORT time : ShiftTimes) ar.StoreWidened16(time);
    Sound.Serialize(ar);
    ar << Tolerance << Target << TimedCount << TimedUnit;
    Capture.Serialize(ar);
    ar << ClientLineOn << ClientLineTemplate << ClientWindowText << MaterialText << PartNumberText;
    ar << PrintOn << ColumnNames << Printer << LinePrinter;
    ar << HotKeyOn << HotKeyShift << HotKeyCtrl << HotKeyAlt << HotKey << Reserved2 << WedgeTemplate
       << PlugInOptions;
    return;
  }

  // No schema is refused: it only decides which of the later fields the file holds.
  int schema = 0;
  ar >> schema;
  ar >> Name >> Port >> IPAddress >> TCPPort >> PingInterval >> Baud;
  Parity = ar.LoadNarrowed8();
  DataBits = ar.LoadNarrowed8();
  StopBits = ar.LoadNarrowed8();
  ar >> WatchFile >> ProfileName;
  OnThreshold.Serialize(ar);
  OffThreshold.Serialize(ar);
  // Timed capture goes with its interval, stored much further on: a file that
  // ends before the interval must not switch it on (with no interval it would
  // run at the shortest period), so the bit is taken together with the interval.
  DWORD output_flags = 0;
  ar >> Sample >> DDETopic >> output_flags;
  OutputFlags = (output_flags & ~DWORD{OutputTimed}) | (OutputFlags & OutputTimed);
  if (schema < 2) {
    int old_plug_in = 0;
    ar >> old_plug_in;
    if (old_plug_in >= 0 && old_plug_in < 3) PlugInName = OldPlugInNames[old_plug_in];
  } else {
    ar >> PlugInName;
  }
  ar >> OutputTarget >> Reserved >> CountingOn;
  PieceWeight.Serialize(ar);
  ar >> SampleSize;
  int shifts = 0;
  ar >> shifts;
  ReadCountedList(shifts, kShiftTimeCount, [&](int i) {
    SHORT time = ar.LoadNarrowed16();
    if (i >= 0) ShiftTimes[i] = time;
  });
  Sound.Serialize(ar);
  ar >> Tolerance >> Target;
  // The count and its unit are one interval: a file that ends between them
  // supplied neither (10 seconds must not become 10 milliseconds).
  int timed_count = 0;
  int timed_unit = TimedUnit;
  ar >> timed_count;
  if (schema >= 3) ar >> timed_unit;
  TimedCount = timed_count;
  TimedUnit = timed_unit;
  OutputFlags = output_flags;
  Capture.Serialize(ar);
  ar >> ClientLineOn >> ClientLineTemplate >> ClientWindowText >> MaterialText >> PartNumberText;
  if (schema >= 4) ar >> PrintOn >> ColumnNames >> Printer;
  if (schema >= 5) ar >> LinePrinter;
  if (schema >= 6)
    ar >> HotKeyOn >> HotKeyShift >> HotKeyCtrl >> HotKeyAlt >> HotKey >> Reserved2 >>
        WedgeTemplate;
  if (schema >= 7) ar >> PlugInOptions;
}
