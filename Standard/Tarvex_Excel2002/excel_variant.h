// The Excel plug-ins are one source; Tarvex_Excel2000 and Tarvex_Excel97 are the
// older variant of Tarvex_Excel2002 and differ from it only in this table.
#pragma once

#include "platform/automation/spreadsheet_members.h"

struct ExcelVariant {
  // Connecting is a step of its own that WritePrt also runs to reconnect after
  // its liveness test; the older variant connects inside Init only.
  bool reconnects;
  // Application.Visible is set only when the application started (else always).
  bool visible_only_when_started;
  // A failed start still runs the connection steps, on the empty driver.
  bool connects_after_failed_start;
  // Workbooks.Open: its member number and how many optional arguments follow the name.
  DISPID open_member;
  int open_missing_arguments;
  // The main window found is always minimised and the record made invisible
  // (else minimised only when visible, with its caption and process kept).
  bool always_minimises;
  // WriteDbl ends with -1 at a cell that cannot be addressed (else it goes on).
  bool stable_tests_range;
  // The error log file, or NULL for none.
  const char* error_log;
};

inline constexpr ExcelVariant kExcel2002{true, false, false, xl::Open,
                                         14,   false, false, "Excel2002_Err.txt"};
inline constexpr ExcelVariant kExcelOlder{false, true, true, xl::OpenOlder,
                                          12,    true, true, nullptr};

// The row this plug-in is built with; each plug-in's folder defines it.
const ExcelVariant& ThisVariant();
