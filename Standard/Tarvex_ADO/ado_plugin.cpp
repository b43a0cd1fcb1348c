// The database plug-in: one row per print capture inserted into the table
// WTRECORDS of the database the output target's connection string names;
// stable and timed weights are only counted.
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

#include "Tarvex_ADO/ado_error_log.h"
#include "Tarvex_ADO/ado_statement.h"
#include "platform/ado/adodb.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/datalinks.h"
#include "platform/core/clock.h"
#include "platform/core/text_append.h"
#include "plugin_common/error_log.h"
#include "plugin_common/instance_record.h"
#include "plugin_common/retry_spacing.h"

namespace {

class CInstanceData : public CInstanceRecord {
 public:
  int Connect(const char* target) override;
  void Release() override { Connection.Release(); }
  int WriteStable(const double*, int) override {
    ++StableRow;
    return 0;
  }
  int WriteTimed(const double*, int) override {
    ++TimedRow;
    return 0;
  }
  int WritePrint(const char** fields, int count) override;

  CString TableName = "WTRECORDS";
  CString ColumnList;
  _ConnectionPtr Connection;
  int Connected = 0;

  // The connection string to connect again with: the target, or what the
  // data-link prompt built. Without one (the prompt was cancelled) the
  // instance stays unconnected.
  CString Target;
  bool HasTarget = false;
  // Why the instance is not connected: the error of its last connection
  // attempt, with which each ticket not stored meanwhile is logged.
  _com_error ConnectError{E_FAIL, "ODBC",
                          "No connection string: the data-link prompt was cancelled"};
  // Connection attempts of an outage; the tickets in between are logged at
  // once, so the window does not wait for a login at every ticket.
  RetrySpacing Reconnects;
  // A connection that keeps failing is logged at its first failure only.
  bool OpenFailureLogged = false;

  // The prepared form of the statement stays the same from capture to capture
  // as long as the host passes the same count.
  CString Command;
  int PreparedCount = -1;
  std::vector<const char*> Values;
  // Values points into it until the next capture.
  CString Stamp;

  // Connects unless an attempt failed within the retry spacing; true when connected.
  bool ConnectWhenDue();

 private:
  // Runs the capture's statement; logs it with its values when it did not go in.
  void Insert();
  void LogLost(const _com_error& error) {
    const CString statement = LoggedInsertText(TableName, ColumnList, Values);
    if (!LogAdoError(statement, error)) {
      SayUnkeptTicket(Instance, AdoErrorEntry(statement, error), statement);
    }
  }
};

int ConnectDatabase(CInstanceData& record, const char* target) {
  record.Connected = 0;
  record.Reconnects.Attempted(CurrentTime());
  record.Connection.Release();
  if (target) {
    if (record.Connection.CreateInstance() != S_OK) {
      record.ConnectError = _com_error(E_OUTOFMEMORY, "ODBC", "No connection object");
      return 0;
    }
  } else {
    IDataSourceLocator locator;
    record.Connection = locator.PromptNew();
    if (!record.Connection) return 0;
    record.Target = record.Connection->ConnectionString;
    record.HasTarget = true;
  }
  CString connection_string = target ? CString(target) : record.Connection->ConnectionString;
  try {
    record.Connection->Open(connection_string, "", "", adOptionUnspecified);
  } catch (const _com_error& e) {
    record.ConnectError = e;
    if (!record.OpenFailureLogged) {
      LogAdoError(WithoutPassword(connection_string), e);
      record.OpenFailureLogged = true;
    }
    return 0;
  }
  if (record.Connection->GetState() != adStateOpen) return 0;
  record.Connected = 1;
  record.Reconnects.Reached();
  record.OpenFailureLogged = false;
  return 1;
}

int CInstanceData::Connect(const char* target) {
  ColumnList = BuildColumnList(Settings);
  HasTarget = target != nullptr;
  Target = target ? target : "";
  ConnectDatabase(*this, target);
  return 0;
}

bool CInstanceData::ConnectWhenDue() {
  if (Connected) return true;
  return HasTarget && Reconnects.Due(CurrentTime()) && ConnectDatabase(*this, Target);
}

void CInstanceData::Insert() {
  try {
    Connection->Execute(Command, Values, nullptr, adCmdText);
  } catch (const _com_error& first) {
    if (!Connection->ConnectionLost(first)) {
      LogLost(first);
      return;
    }
    // A server restarted since the last capture: one new connection, unless
    // one failed just now, and one more try.
    Connected = 0;
    ConnectError = first;
    if (!ConnectWhenDue()) {
      LogLost(ConnectError);
      return;
    }
    try {
      Connection->Execute(Command, Values, nullptr, adCmdText);
    } catch (const _com_error& second) {
      LogLost(second);
    }
  }
}

int CInstanceData::WritePrint(const char** fields, int count) {
  try {
    Stamp = LocalTimeText("%Y-%m-%d %H:%M:%S", TakenTime());
    if (count != PreparedCount) {
      Command = BuildInsertCommand(TableName, ColumnList, Settings, count);
      PreparedCount = count;
    }
    CollectInsertValues(Values, Stamp, Settings, fields, count);
    // An instance that is not connected tries again when an attempt is due;
    // until then its tickets are logged, not counted.
    if (!ConnectWhenDue()) {
      LogLost(ConnectError);
      return 0;
    }
    Insert();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tarvex_ADO: capture not stored: %s\n", e.what());
  }
  ++PrintRow;
  return 0;
}

}  // namespace

CInstanceRecord* NewInstanceData() {
  return new CInstanceData;
}
