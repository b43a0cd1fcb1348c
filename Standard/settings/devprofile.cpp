#include "devprofile.h"

#include "app/tessmark_app.h"
#include "platform/core/file.h"
#include "platform/core/messagebox.h"
#include "settings_file.h"

namespace {

constexpr int kItemSchema = 1;

void ReportArchiveError(const CString& description) {
  CString text;
  text.Format("Archive Error [%s]", description.c_str());
  AfxMessageBox(text, MB_OK);
}

}  // namespace

void CDevProfileItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kItemSchema << Tag;
    ar.StoreWidened16(Pos);
    ar.StoreWidened16(Len);
    ar.StoreWidened16(Flag);
    ar << Name;
  } else {
    int schema = 0;  // read and not used
    ar >> schema >> Tag;
    Pos = ar.LoadNarrowed16();
    Len = ar.LoadNarrowed16();
    Flag = ar.LoadNarrowed16();
    ar >> Name;
  }
}

CDevProfile::CDevProfile()
    : Enquiry("%0AW%0D"),
      StartChars("%0A"),
      EndChars("%0D"),
      StatusChar{"O", "U", "M", "Z"},
      UnitChar{"t", "l", "k", "x", "z"},
      ModeChar{"G", "T", "N"},
      Commands{"%0AZ%0D", "%0AU%0D"} {}

CString DevProfileFolder() {
  return DataFolder + "DevProfiles/";
}

bool IsUsableProfileId(const CString& id) {
  if (id.IsEmpty() || id.Find("..") >= 0) return false;
  // Also what a Windows file name may not hold, so the folder can go back there.
  return id.str().find_first_of(std::string("/\\:*?\"<>|\0", 10)) == std::string::npos;
}

CString CDevProfile::FileName(const CString& id) {
  return DevProfileFolder() + id + ".DDE_Prof";
}

void CDevProfile::Load(const char* path) {
  SettingsFileResult result;
  try {
    result = LoadSettingsFile(path, [this](CArchive& ar) { Serialize(ar); });
  } catch (const CArchiveException& e) {
    // Something other than a plain file under the profile's name; Serialize reports
    // the damage it meets inside a file on its own.
    ReportArchiveError(e.GetErrorMessage());
    return;
  }
  if (result.step == SettingsFileResult::OpenFailed) {
    CString text;
    text.Format("Cannot open [%s]", path);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

void CDevProfile::Store(CArchive& ar) {
  ar << kSchema << OnDemand;
  ar.StoreWidened16(PollInterval);
  ar << Enquiry << StartChars << EndChars;
  for (SHORT v : {MinLen, MaxLen, WtStartPos, WtEndPos}) ar.StoreWidened16(v);
  ar << DpOffset;
  for (int i = 0; i < kStatusCount; ++i) {
    ar.StoreWidened16(StatusPos[i]);
    ar << StatusChar[i];
  }
  for (int i = 0; i < kUnitCount; ++i) {
    ar.StoreWidened16(UnitPos[i]);
    ar << UnitChar[i];
  }
  for (int i = 0; i < kModeCount; ++i) {
    ar.StoreWidened16(ModePos[i]);
    ar << ModeChar[i];
  }
  ar << kCommandCount;
  for (const CString& command : Commands) ar << command;
  ar << PrintStart << PrintEnd;
  ar.StoreWidened16(PrintTimeout);
  ar << Delimiters << CountEmpty;
  ar << kItemCount;
  for (CDevProfileItem& item : Items) item.Serialize(ar);
  ar << Check << GoodResponse << BadResponse;
  ar << kPlatformCount;
  for (int p = 0; p < kPlatformCount; ++p) ar << PlatformStart[p] << PlatformEnd[p];
  // Flushed here so that a full disk fails here, like any other write.
  ar.Flush();
}

void CDevProfile::Serialize(CArchive& ar) {
  try {
    if (ar.IsStoring()) {
      Store(ar);
      return;
    }

    int schema = 0;
    ar >> schema >> OnDemand;
    PollInterval = ar.LoadNarrowed16();
    ar >> Enquiry >> StartChars >> EndChars;
    for (SHORT* v : {&MinLen, &MaxLen, &WtStartPos, &WtEndPos}) *v = ar.LoadNarrowed16();
    ar >> DpOffset;
    for (int i = 0; i < kStatusCount; ++i) {
      StatusPos[i] = ar.LoadNarrowed16();
      ar >> StatusChar[i];
    }
    for (int i = 0; i < kUnitCount; ++i) {
      UnitPos[i] = ar.LoadNarrowed16();
      ar >> UnitChar[i];
    }
    for (int i = 0; i < kModeCount; ++i) {
      ModePos[i] = ar.LoadNarrowed16();
      ar >> ModeChar[i];
    }
    int commands = 0;
    ar >> commands;
    CString dropped;
    ReadCountedList(commands, kCommandCount,
                    [&](int i) { ar >> (i >= 0 ? Commands[i] : dropped); });
    ar >> PrintStart >> PrintEnd;
    PrintTimeout = ar.LoadNarrowed16();
    ar >> Delimiters >> CountEmpty;
    int items = 0;
    ar >> items;
    CDevProfileItem scratch;
    ReadCountedList(items, kItemCount, [&](int i) { (i >= 0 ? Items[i] : scratch).Serialize(ar); });
    ar >> Check >> GoodResponse >> BadResponse;
    if (schema > 1) {
      // The platforms close the file: pairs beyond the third are simply not read.
      unsigned int platforms = 0;
      ar >> platforms;
      for (unsigned int p = 0; p < platforms && p < kPlatformCount; ++p)
        ar >> PlatformStart[p] >> PlatformEnd[p];
    }
  } catch (const CArchiveException& e) {
    ReportArchiveError(e.GetErrorMessage());
  } catch (const CFileException& e) {
    ReportArchiveError(e.GetErrorMessage());
  }
}
