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
#include "platform/core/text_append.h"
#include "plugin_common/instance_record.h"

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
  // A connection that keeps failing is logged at its first failure only.
  bool OpenFailureLogged = false;

  // The prepared form of the statement stays the same from capture to capture
  // as long as the host passes the same count.
  CString Command;
  int kCommandCount = -1;
  std::vector<const char*> Values;
  // Values points into it until the next capture.
  CString Stamp;

 private:
  // Runs the capture's statement; true when it went in.
  bool Insert();
};

int ConnectDatabase(CInstanceData& record, const char* target) {
  record.Connected = 0;
  record.Connection.Release();
  if (target) {
    if (record.Connection.CreateInstance() != S_OK) return 0;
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
    if (!record.OpenFailureLogged) {
      LogAdoError(WithoutPassword(connection_string), e);
      record.OpenFailureLogged = true;
    }
    return 0;
  }
  if (record.Connection->GetState() != adStateOpen) return 0;
  record.Connected = 1;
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

bool CInstanceData::Insert() {
  try {
    Connection->Execute(Command, Values, nullptr, adCmdText);
    return true;
  } catch (const _com_error& first) {
    // A server restarted since the last capture: one new connection, one more try.
    if (Connection->ConnectionLost(first) && ConnectDatabase(*this, Target)) {
      try {
        Connection->Execute(Command, Values, nullptr, adCmdText);
        return true;
      } catch (const _com_error& second) {
        LogAdoError(LoggedInsertText(TableName, ColumnList, Values), second);
        return false;
      }
    }
    LogAdoError(LoggedInsertText(TableName, ColumnList, Values), first);
    return false;
  }
}

int CInstanceData::WritePrint(const char** fields, int count) {
  // An instance that could not connect tries again, once per capture.
  if (!Connected && (!HasTarget || !ConnectDatabase(*this, Target))) return 0;
  try {
    Stamp = LocalTimeText("%Y-%m-%d %H:%M:%S", std::time(nullptr));
    if (count != kCommandCount) {
      Command = BuildInsertCommand(TableName, ColumnList, Settings, count);
      kCommandCount = count;
    }
    CollectInsertValues(Values, Stamp, Settings, fields, count);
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
