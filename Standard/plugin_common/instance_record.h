// What every plug-in keeps per instance, and the hooks through which the common
// exports hand each call to the plug-in's own work. A plug-in derives its
// CInstanceData from CInstanceRecord and defines NewInstanceData().
#pragma once

#include "settings/capturesettings.h"

class CInstanceRecord {
 public:
  CInstanceRecord() = default;
  CInstanceRecord(const CInstanceRecord&) = delete;
  CInstanceRecord& operator=(const CInstanceRecord&) = delete;
  // Releases whatever the instance still holds.
  virtual ~CInstanceRecord() = default;

  // The plug-in's connection work after the common fields are set; its result
  // is Init's. A failure here never removes the record.
  virtual int Connect(const char* target) { return 0; }
  // The plug-in's release before DeInit deletes the record.
  virtual void Release() {}
  // The three writes, each with a record present; their results are the exports'.
  virtual int WriteStable(const double* values, int count) { return 0; }
  virtual int WriteTimed(const double* values, int count) { return 0; }
  virtual int WritePrint(const char** fields, int count) { return 0; }
  // Brings MainWnd forward, maximised; called only while MainWnd is set.
  virtual void MaximizeMainWindow() {}

  // The instance number the record stands at, set before Connect.
  int Instance = 0;
  // Row counters: the last row already used; a write goes to counter + 1.
  int StableRow = 0;
  int TimedRow = 0;
  int PrintRow = 0;
  // The instance's own copy of the layout, taken in Init.
  CCaptureSettings Settings;
  int Visible = 0;
  // The spreadsheet application's main window; NULL in plug-ins without one.
  void* MainWnd = nullptr;
  // Why the error log could not be written, as last said in the indicator's
  // window; empty while entries go in.
  CString ErrorLogFailureSaid;
  // How many bindings' Init this record answers; DeInit deletes it at the last.
  int Inits = 1;
};

// Each plug-in's constructor of its CInstanceData.
CInstanceRecord* NewInstanceData();
