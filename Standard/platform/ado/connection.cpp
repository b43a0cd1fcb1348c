#include <string>

#include "adodb.h"
#include "connection_string.h"
#include "odbc_link.h"

namespace {

_com_error ErrorFrom(const CString& source, const odbc::Diagnostic& diag) {
  return _com_error(E_FAIL, source, diag.Describe(), diag.sql_state);
}

}  // namespace

_Connection::_Connection() : link_(std::make_unique<odbc::Link>()) {}

_Connection::~_Connection() = default;

HRESULT _ConnectionPtr::CreateInstance() {
  try {
    std::shared_ptr<_Connection>::operator=(std::make_shared<_Connection>());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void _Connection::Open(const char* connection_string, const char* user_id, const char* password,
                       long /*options*/) {
  ConnectionString = connection_string ? connection_string : "";
  CString text = ConnectionString;
  if (user_id && *user_id) text += CString(";UID=") + user_id;
  if (password && *password) text += CString(";PWD=") + password;
  CString driver = ConnectionStringValue(text, "Driver");
  source_ = driver.IsEmpty() ? CString("ODBC") : CString("ODBC ") + driver;
  odbc::Diagnostic diag;
  if (!link_->Connect(text.str(), diag)) throw ErrorFrom(source_, diag);
}

long _Connection::GetState() const {
  return link_->Connected() ? adStateOpen : adStateClosed;
}

void _Connection::Execute(const char* command, const ParameterList& parameters,
                          long* records_affected, long /*options*/) {
  if (!link_->Connected()) {
    throw _com_error(E_FAIL, source_, "Operation is not allowed when the object is closed.");
  }
  long rows = 0;
  odbc::Diagnostic diag;
  if (!link_->Execute(command, parameters, rows, diag)) throw ErrorFrom(source_, diag);
  if (records_affected) *records_affected = rows;
}

void _Connection::Close() {
  link_->Disconnect();
}

bool _Connection::ConnectionLost(const _com_error& error) const {
  // SQLSTATE class 08 is "connection exception" in every driver.
  return error.SqlState().Left(2) == "08" || link_->Dead();
}
