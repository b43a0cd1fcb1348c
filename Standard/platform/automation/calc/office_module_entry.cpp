// The office module's one export: its table of the server's entry points.
#include "../office_module.h"
#include "../office_windows.h"
#include "calc_objects.h"

extern "C" __attribute__((visibility("default"))) const OfficeModule* TarvexOfficeModule() {
  static const OfficeModule table{&CreateCalcApplication,    &FindWindowA,  &IsWindow,
                                  &GetWindowThreadProcessId, &PostMessageA, &KnownOfficeWindows};
  return &table;
}
