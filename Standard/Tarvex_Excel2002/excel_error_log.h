// The Excel plug-in's error log "Excel2002_Err.txt", and the entries that keep
// what could not be written to the workbook, so that a user can enter it again.
#pragma once

#include <ctime>

#include "platform/core/cstring.h"
#include "settings/capturesettings.h"

// Appends `text` to the variant's error log; FALSE when the log could not take
// it, and for a variant without one.
BOOL LogError(const char* text);

// The entry of a ticket that no workbook took: its time and each value with
// the column it was meant for, in the order the row holds them, then why.
// 'Ticket of 12/13/26 08:15:02 not written [F "1021", G "1200 kg"]: <cause>\r\n';
// a quote in a value is doubled.
CString LostTicketEntry(const CCaptureSettings& settings, const char** fields, int count,
                        std::time_t when, const char* cause);

// The entry that ends an outage in which weights were lost:
// "3 weights not written between 12/13/26 08:15:02 and 12/13/26 08:15:40\r\n".
CString LostWeightsEntry(unsigned long count, std::time_t from, std::time_t to);
