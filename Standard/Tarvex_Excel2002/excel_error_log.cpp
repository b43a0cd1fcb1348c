#include "Tarvex_Excel2002/excel_error_log.h"

#include "Tarvex_Excel2002/excel_variant.h"
#include "platform/core/text_append.h"
#include "platform/shell/folders.h"
#include "plugin_common/error_log.h"

namespace {

// The date and time as the workbook's date cells show them.
constexpr const char kTimeFormat[] = "%m/%d/%y %H:%M:%S";

// The program's data folder, as a fixed path of the system.
CString FixedDataFolder(const char* common_root = "C:\\ProgramData\\") {
  return CString(common_root) + kDataSubfolder;
}

CString Quoted(const char* value) {
  CString text = "\"";
  for (const char* p = value; *p; ++p) {
    if (*p == '"') text += '"';
    text += *p;
  }
  return text + "\"";
}

}  // namespace

BOOL LogError(const char* text) {
  const char* file = ThisVariant().error_log;
  if (file == nullptr) return FALSE;
  const CString first = FixedDataFolder() + file;
  const CString second =
      FixedDataFolder("C:\\Documents and Settings\\All Users\\Application Data\\") + file;
  return AppendErrorLog({first.c_str(), second.c_str()}, text);
}

CString LostTicketEntry(const CCaptureSettings& settings, const char** fields, int count,
                        std::time_t when, const char* cause) {
  CString values;
  // As WritePrt writes them: item i to item column i, none beyond the twentieth.
  const int items = count < CCaptureSettings::kItemCount ? count : CCaptureSettings::kItemCount;
  for (int i = 0; i < items; ++i) {
    if (fields[i] == nullptr || fields[i][0] == '\0' || settings.ItemColumns[i].IsEmpty()) continue;
    if (!values.IsEmpty()) values += ", ";
    values += settings.ItemColumns[i] + " " + Quoted(fields[i]);
  }
  return "Ticket of " + LocalTimeText(kTimeFormat, when) + " not written [" + values +
         "]: " + cause + "\r\n";
}

CString LostWeightsEntry(unsigned long count, std::time_t from, std::time_t to) {
  CString entry;
  entry.Format("%lu weight%s not written between %s and %s\r\n", count, count == 1 ? "" : "s",
               LocalTimeText(kTimeFormat, from).c_str(), LocalTimeText(kTimeFormat, to).c_str());
  return entry;
}
