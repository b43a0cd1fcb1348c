// The six exports shared by every plug-in: the instance table and the common
// steps of each call; the plug-in's own work is reached through its record.
//
// A plug-in built on a class library that keeps a per-module state would switch
// to its own state at the start of each export. Here every module has its own
// copies of all it uses (nothing of it is shared with the program), so there is
// nothing to switch.
#include <memory>
#include <type_traits>

#include "plugin_common/instance_table.h"
#include "plugin_common/plugin_interface.h"

CArray<CInstanceRecord*> InstanceTable;

namespace {

// A module unloaded while records are left (the program unloads after an Init
// it was refused, without DeInit) frees them with it. Defined after the table,
// so it runs before the table goes.
struct LeftRecords {
  LeftRecords() = default;
  LeftRecords(const LeftRecords&) = delete;
  LeftRecords& operator=(const LeftRecords&) = delete;
  ~LeftRecords() {
    for (int i = 0; i < InstanceTable.GetSize(); ++i) {
      delete InstanceTable.GetAt(i);
      InstanceTable.ElementAt(i) = nullptr;
    }
  }
} left_records;

}  // namespace

CInstanceRecord* CheckedInstance(int instance) {
  return InstanceTable.GetAt(instance);
}

TARVEX_PLUGIN_EXPORT int Init(int instance, const char* target, const CCaptureSettings* settings,
                              int visible) {
  std::unique_ptr<CInstanceRecord> record(NewInstanceData());
  if (settings != nullptr) record->Settings = *settings;
  record->StableRow = record->Settings.StableStartRow;
  record->TimedRow = record->Settings.TimedStartRow;
  record->PrintRow = record->Settings.PrintStartRow;
  record->Visible = visible;
  record->Instance = instance;

  // A negative instance raises here, before anything changed.
  if (instance >= InstanceTable.GetSize()) InstanceTable.SetAtGrow(instance, nullptr);
  CInstanceRecord*& entry = InstanceTable.ElementAt(instance);
  // A second Init for a live instance comes from a second binding of the same
  // indicator (its output restarted while other indicators still write through
  // the old one). The new record serves both, and stays until the DeInit of
  // the last of them, so the first DeInit does not end the other's output.
  if (entry != nullptr) {
    record->Inits = entry->Inits + 1;
    entry->Release();
    delete entry;
    entry = nullptr;
  }
  entry = record.release();
  return entry->Connect(target);
}

TARVEX_PLUGIN_EXPORT int DeInit(int instance) {
  CInstanceRecord*& entry = InstanceTable.ElementAt(instance);
  if (entry == nullptr) return 0;
  if (--entry->Inits > 0) return 0;
  entry->Release();
  delete entry;
  entry = nullptr;
  return 0;
}

TARVEX_PLUGIN_EXPORT int SetVisibleInst(int instance) {
  if (instance < 0 || instance >= InstanceTable.GetSize()) return 0;
  CInstanceRecord* record = InstanceTable.GetAt(instance);
  if (record == nullptr || record->Visible != 0) return 0;
  if (record->MainWnd != nullptr) record->MaximizeMainWindow();
  record->Visible = 1;
  return 0;
}

TARVEX_PLUGIN_EXPORT int WriteDbl(int instance, const double* values, int count, int) {
  CInstanceRecord* record = CheckedInstance(instance);
  return record ? record->WriteStable(values, count) : 0;
}

TARVEX_PLUGIN_EXPORT int WriteTimeDbl(int instance, const double* values, int count, int) {
  CInstanceRecord* record = CheckedInstance(instance);
  return record ? record->WriteTimed(values, count) : 0;
}

TARVEX_PLUGIN_EXPORT int WritePrt(int instance, const char** fields, int count) {
  CInstanceRecord* record = CheckedInstance(instance);
  return record ? record->WritePrint(fields, count) : 0;
}

// Each export has exactly the type the program calls it through.
static_assert(std::is_same_v<decltype(&Init), plugin::InitProc>);
static_assert(std::is_same_v<decltype(&DeInit), plugin::DeInitProc>);
static_assert(std::is_same_v<decltype(&SetVisibleInst), plugin::SetVisibleInstProc>);
static_assert(std::is_same_v<decltype(&WriteDbl), plugin::WriteDblProc>);
static_assert(std::is_same_v<decltype(&WriteTimeDbl), plugin::WriteTimeDblProc>);
static_assert(std::is_same_v<decltype(&WritePrt), plugin::WritePrtProc>);
