// The INSERT statement of a print capture. The database gets a "?" for each
// value, so no value is ever read as statement text; the error log shows the
// statement with the values pasted between single quotes.
#pragma once

#include <vector>

#include "platform/core/cstring.h"
#include "settings/capturesettings.h"

// The column list of an instance: the print date/time column first, then each
// non-empty item column up to its first "=", separated by commas.
CString BuildColumnList(const CCaptureSettings& settings);

// "INSERT INTO table (columns) VALUES(?,...)": one "?" for the time stamp, then
// one for each of the first `count` item columns (at most 20) that is set.
CString BuildInsertCommand(const CString& table, const CString& column_list,
                           const CCaptureSettings& settings, int count);

// The values in the order of the command's "?": `stamp` first, then for each
// item column that is set, its constant when its text holds "=" at position 1
// or later, else the field, nullptr (NULL) when the field is NULL or empty.
// The pointers lead into `stamp`, `settings` and `fields`.
void CollectInsertValues(std::vector<const char*>& values, const char* stamp,
                         const CCaptureSettings& settings, const char** fields, int count);

// The statement as the error log shows it: each value between single quotes,
// NULL where there is none.
CString LoggedInsertText(const CString& table, const CString& column_list,
                         const std::vector<const char*>& values);
