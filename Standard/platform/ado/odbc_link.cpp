// The only file that calls the ODBC driver manager for connections.
#include "odbc_link.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace odbc {

namespace {

// A login that gets no answer holds the caller, the program's window, until
// this time-out; a database on the network logs in well within it.
constexpr SQLULEN kLoginTimeoutSeconds = 3;

Diagnostic ReadDiagnostic(SQLSMALLINT handle_type, SQLHANDLE handle) {
  Diagnostic diag;
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1];
  SQLCHAR text[SQL_MAX_MESSAGE_LENGTH];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLRETURN rc =
        SQLGetDiagRec(handle_type, handle, record, state, &native, text, sizeof text, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (diag.sql_state.empty()) diag.sql_state = reinterpret_cast<const char*>(state);
    // Texts may span lines; the error log keeps one line per field.
    if (!diag.message.empty()) diag.message += ' ';
    for (const SQLCHAR* p = text; *p; ++p) {
      diag.message += (*p == '\r' || *p == '\n') ? ' ' : static_cast<char>(*p);
    }
    while (!diag.message.empty() && diag.message.back() == ' ') diag.message.pop_back();
  }
  return diag;
}

// The driver manager keeps caches (its configuration, loaded drivers) for the
// life of the process. A plug-in that uses it may be unloaded, and the driver
// manager with it, leaving those caches and the drivers' exit handlers behind;
// so it stays loaded once used.
void KeepDriverManagerLoaded() {
  static const bool kept = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &info) == 0 || !info.dli_fname) {
      return false;
    }
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)kept;
}

SQLHENV NewEnvironment() {
  KeepDriverManagerLoaded();
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return SQL_NULL_HENV;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return env;
}

}  // namespace

std::string Diagnostic::Describe() const {
  if (sql_state.empty()) return "The ODBC driver reported a failure without a diagnostic";
  return "[" + sql_state + "] " + message;
}

struct Link::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  std::string prepared_text;
  std::vector<SQLLEN> indicators;

  void FreeStatement() {
    if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    stmt = SQL_NULL_HSTMT;
    prepared_text.clear();
  }

  // A statement that failed may leave its prepared form unusable (a lost link,
  // a table dropped meanwhile): it is prepared afresh next time.
  bool FailStatement(Diagnostic& diag) {
    diag = ReadDiagnostic(SQL_HANDLE_STMT, stmt);
    FreeStatement();
    return false;
  }
};

Link::Link() : h_(std::make_unique<Handles>()) {}

Link::~Link() {
  Disconnect();
  if (h_->dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
  if (h_->env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, h_->env);
}

bool Link::Connect(const std::string& connection_string, Diagnostic& diag) {
  Disconnect();
  if (h_->env == SQL_NULL_HENV) h_->env = NewEnvironment();
  if (h_->env == SQL_NULL_HENV) {
    diag = {"", "The ODBC driver manager cannot be started"};
    return false;
  }
  if (h_->dbc == SQL_NULL_HDBC &&
      !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc))) {
    h_->dbc = SQL_NULL_HDBC;
    diag = ReadDiagnostic(SQL_HANDLE_ENV, h_->env);
    return false;
  }
  SQLSetConnectAttr(h_->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
  std::string text = connection_string;
  SQLRETURN rc = SQLDriverConnect(h_->dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    diag = ReadDiagnostic(SQL_HANDLE_DBC, h_->dbc);
    return false;
  }
  h_->connected = true;
  return true;
}

bool Link::Connected() const {
  return h_->connected;
}

bool Link::Execute(const char* text, const std::vector<const char*>& parameters, long& rows,
                   Diagnostic& diag) {
  Handles& h = *h_;
  if (h.stmt == SQL_NULL_HSTMT || h.prepared_text != text) {
    h.FreeStatement();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt))) {
      h.stmt = SQL_NULL_HSTMT;
      diag = ReadDiagnostic(SQL_HANDLE_DBC, h.dbc);
      return false;
    }
    if (!SQL_SUCCEEDED(
            SQLPrepare(h.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS))) {
      return h.FailStatement(diag);
    }
    h.prepared_text = text;
  }

  // The driver reads the values and their lengths during SQLExecute only.
  h.indicators.resize(parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    const char* value = parameters[i];
    h.indicators[i] = value ? static_cast<SQLLEN>(std::strlen(value)) : SQL_NULL_DATA;
    SQLULEN size = value && h.indicators[i] > 0 ? static_cast<SQLULEN>(h.indicators[i]) : 1;
    SQLRETURN rc = SQLBindParameter(h.stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                    SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                    const_cast<char*>(value ? value : ""), 0, &h.indicators[i]);
    if (!SQL_SUCCEEDED(rc)) return h.FailStatement(diag);
  }

  SQLRETURN rc = SQLExecute(h.stmt);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return h.FailStatement(diag);
  SQLLEN count = 0;
  SQLRowCount(h.stmt, &count);
  rows = static_cast<long>(count);
  SQLFreeStmt(h.stmt, SQL_CLOSE);
  SQLFreeStmt(h.stmt, SQL_RESET_PARAMS);
  return true;
}

void Link::Disconnect() {
  h_->FreeStatement();
  if (h_->connected) SQLDisconnect(h_->dbc);
  h_->connected = false;
}

bool Link::Dead() const {
  if (!h_->connected) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  SQLRETURN rc = SQLGetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

namespace {

using ListCall = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*,
                               SQLSMALLINT, SQLSMALLINT*);

// SQLDrivers and SQLDataSources share one pattern: first, then next, each
// with a name and a description.
std::vector<std::string> ListNames(ListCall call) {
  std::vector<std::string> names;
  SQLHENV env = NewEnvironment();
  if (env == SQL_NULL_HENV) return names;
  SQLCHAR name[256];
  SQLCHAR description[512];
  SQLSMALLINT name_length = 0;
  SQLSMALLINT description_length = 0;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
    SQLRETURN rc = call(env, direction, name, sizeof name, &name_length, description,
                        sizeof description, &description_length);
    if (!SQL_SUCCEEDED(rc)) break;
    names.emplace_back(reinterpret_cast<const char*>(name));
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return names;
}

}  // namespace

std::vector<std::string> InstalledDrivers() {
  return ListNames(SQLDrivers);
}
std::vector<std::string> DataSources() {
  return ListNames(SQLDataSources);
}

}  // namespace odbc
