#include "Tarvex_ADO/ado_error_log.h"

#include <cstdio>
#include <filesystem>

#include "platform/shell/folders.h"
#include "plugin_common/error_log.h"

namespace {

constexpr const char* kLogPaths[] = {
    "C:\\ProgramData\\Halvorik Scale Mfg\\Tarvex_2_2\\ADO_Err.txt",
    ("C:\\Documents and Settings\\All Users\\Application Data\\Halvorik Scale "
     "Mfg\\Tarvex_2_2\\ADO_Err.txt"),
    "C:\\Err\\ADO_Err.txt",
};

// Each line is formatted into a buffer of this size; a longer one is cut.
constexpr size_t kLineBuffer = 1024;

void AppendLine(CString& out, const char* format, const char* text) {
  char line[kLineBuffer];
  std::snprintf(line, sizeof line, format, text);
  out += line;
}

const char* OrNull(const CString& text) {
  return text.IsEmpty() ? "null" : text.c_str();
}

}  // namespace

CString FormatComError(const _com_error& error) {
  CString out;
  AppendLine(out, "Message : %s<br>\n", error.ErrorMessage());
  char code[kLineBuffer];
  std::snprintf(code, sizeof code, "Code : 0x%08lx<br>\n",
                static_cast<unsigned long>(static_cast<std::uint32_t>(error.Error())));
  out += code;
  AppendLine(out, "Source : %s<br>\n", OrNull(error.Source()));
  AppendLine(out, "Description : %s<br>\n", OrNull(error.Description()));
  return out;
}

CString AdoErrorEntry(const char* statement, const _com_error& error) {
  return CString("Exception [") + (statement ? statement : "") + "] " + FormatComError(error);
}

BOOL LogAdoError(const char* statement, const _com_error& error) {
  // No installer makes the log's folder here, and without it no entry would
  // ever be kept: the first place is made when it is missing.
  std::error_code ignored;
  std::filesystem::create_directories(
      std::filesystem::path(MapFixedPath(kLogPaths[0]).str()).parent_path(), ignored);
  return AppendErrorLog({kLogPaths[0], kLogPaths[1], kLogPaths[2]},
                        AdoErrorEntry(statement, error));
}
