// ODBC connection strings: "Key=Value;Key=Value", keys without regard to case,
// a value may stand in braces.
#pragma once

#include "../core/cstring.h"

// The value of `key` with its braces taken off; "" when absent.
CString ConnectionStringValue(const CString& text, const char* key);

// `text` with every password value (key PWD or Password, any case) replaced by
// "****", so a log entry about a failed connection never holds the password.
CString WithoutPassword(const CString& text);

// What the data-link prompt asks for.
struct DataLinkFields {
  CString Driver;      // an installed driver; used when DataSource is empty
  CString DataSource;  // a configured data source name
  CString Database;    // a file for SQLite, a database name for a server
  CString Server;
  CString Port;
  CString User;
  CString Password;
};

// "Driver=...;Database=...;Servername=...;Port=...;UID=...;PWD=..." (or
// "DSN=..." first), leaving out the fields that are empty. A value holding ";"
// or a brace is put in braces.
CString BuildConnectionString(const DataLinkFields& fields);
