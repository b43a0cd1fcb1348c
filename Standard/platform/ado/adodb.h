// The database connection object the output plug-in drives: Open with a
// connection string, State, Execute and release, with failures raised as a COM
// error record. Connection strings are ODBC ones ("Driver=SQLite3;Database=...",
// "Driver=PostgreSQL Unicode;Servername=...;Port=...;Database=...;UID=...;PWD=...").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../core/cstring.h"
#include "../core/hresult.h"
#include "../core/wintypes.h"

namespace odbc {
class Link;
}

// Connection states and options of the connection object.
constexpr long adStateClosed = 0;
constexpr long adStateOpen = 1;
constexpr long adOptionUnspecified = -1;
constexpr long adCmdText = 1;

// The error record a failing call raises: result code, the source that raised
// it and its description. For database failures the source names the driver and
// the description holds its diagnostic (SQLSTATE and text).
class _com_error {
 public:
  _com_error(HRESULT hr, CString source, CString description, CString sql_state = {})
      : hr_(hr),
        source_(std::move(source)),
        description_(std::move(description)),
        sql_state_(std::move(sql_state)) {}

  HRESULT Error() const { return hr_; }
  // The standard text for the result code: the system's text when it has one,
  // else "IDispatch error #n" for IDispatch exception codes, else
  // "Unknown error 0x...".
  CString ErrorMessage() const;
  const CString& Source() const { return source_; }
  const CString& Description() const { return description_; }
  // The five-character SQLSTATE of the diagnostic; empty for other failures.
  const CString& SqlState() const { return sql_state_; }

 private:
  HRESULT hr_;
  CString source_;
  CString description_;
  CString sql_state_;
};

// One parameter value of a statement: nullptr binds SQL NULL. The text is sent
// as it stands; nothing in it is read as statement syntax.
using ParameterList = std::vector<const char*>;

class _Connection {
 public:
  _Connection();
  ~_Connection();
  _Connection(const _Connection&) = delete;
  _Connection& operator=(const _Connection&) = delete;

  // The string Open used or will use; set by the data-link prompt.
  CString ConnectionString;

  // Opens the connection. An empty `user_id` or `password` leaves the string's
  // own values. Throws _com_error when the database cannot be reached.
  void Open(const char* connection_string, const char* user_id, const char* password, long options);
  long GetState() const;
  // Runs `command` (with "?" where each parameter goes) on the open connection
  // and stores the rows touched in `records_affected` when given. A statement
  // run again with the same text reuses its prepared form. Throws _com_error.
  void Execute(const char* command, const ParameterList& parameters, long* records_affected,
               long options);
  void Close();
  // True when the last failure (or the driver's own check) says the link to the
  // database is gone, so only a new Open can help.
  bool ConnectionLost(const _com_error& error) const;

 private:
  std::unique_ptr<odbc::Link> link_;
  // The source named in error records: the driver of the connection string.
  CString source_ = "ODBC";
};

// The reference-counted pointer the plug-in keeps; empty when there is none.
class _ConnectionPtr : public std::shared_ptr<_Connection> {
 public:
  _ConnectionPtr() = default;
  _ConnectionPtr(std::nullptr_t) {}  // NOLINT: assignable from NULL like the original
  // Creates a new, closed connection object. S_OK, or E_OUTOFMEMORY.
  HRESULT CreateInstance();
  void Release() { reset(); }
};
