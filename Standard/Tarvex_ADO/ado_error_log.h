// The database plug-in's error log "ADO_Err.txt": one entry per failed
// statement (or failed connection), the statement followed by the four lines
// that describe the error record.
#pragma once

#include "platform/ado/adodb.h"

// "Message : ...<br>\n", "Code : 0x...<br>\n", "Source : ...<br>\n",
// "Description : ...<br>\n"; each line at most 1023 characters.
CString FormatComError(const _com_error& error);

// "Exception [statement] " and FormatComError: one entry of the log.
CString AdoErrorEntry(const char* statement, const _com_error& error);

// Appends the entry to the first log file that opens; FALSE when none could
// take it, which is said as AppendErrorLog says it.
BOOL LogAdoError(const char* statement, const _com_error& error);
