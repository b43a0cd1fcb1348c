/*
 * Builds the parameterised INSERT of a capture from the instance's settings; every function here
 * skips empty item columns the same way, and StatementHead gives the command and the logged text
 * one shared prefix.
 */
#include "Tarvex_ADO/ado_statement.h"

#include <algorithm>

namespace {

// No item column exists beyond the 20th.
int ItemsUsed(int count) {
  // A count of 25 uses 20 item columns; a negative count uses none.
  return std::clamp(count, 0, CCaptureSettings::kItemCount);
}

CString StatementHead(const CString& table, const CString& column_list) {
  return "INSERT INTO " + table + " (" + column_list + ") VALUES(";
}

}  // namespace

CString BuildColumnList(const CCaptureSettings& settings) {
  CString list = settings.PrintDateTimeColumn;
  for (const CString& column : settings.ItemColumns) {
    if (column.IsEmpty()) continue;
    if (!list.IsEmpty()) list += ",";
    // "F=OK" adds just "F" to the list; a column without "=" is added whole.
    int eq = column.Find('=');
    list += eq < 0 ? column : column.Left(eq);
  }
  return list;
}

CString BuildInsertCommand(const CString& table, const CString& column_list,
                           const CCaptureSettings& settings, int count) {
  CString command = StatementHead(table, column_list) + "?";
  for (int i = 0; i < ItemsUsed(count); ++i) {
    if (!settings.ItemColumns[i].IsEmpty()) command += ",?";
  }
  return command + ")";
}

void CollectInsertValues(std::vector<const char*>& values, const char* stamp,
                         const CCaptureSettings& settings, const char** fields, int count) {
  values.assign(1, stamp);
  for (int i = 0; i < ItemsUsed(count); ++i) {
    const CString& column = settings.ItemColumns[i];
    if (column.IsEmpty()) continue;
    int eq = column.Find('=');
    // A leading "=" (eq 0) is not a constant, so the field is used for that column.
    if (eq >= 1) {
      values.push_back(column.c_str() + eq + 1);
    } else {
      // A missing field array, a NULL field or an empty field all give nullptr, logged as NULL.
      values.push_back(fields && fields[i] && *fields[i] ? fields[i] : nullptr);
    }
  }
}

CString LoggedInsertText(const CString& table, const CString& column_list,
                         const std::vector<const char*>& values) {
  CString text = StatementHead(table, column_list);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ",";
    text += values[i] ? CString("'") + values[i] + "'" : CString("NULL");
  }
  return text + ")";
}
