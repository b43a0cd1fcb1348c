#include <strings.h>

#include "office_module.h"
#include "oledisp.h"

HRESULT CoCreateInstanceByName(const char* prog_id, LPDISPATCH* out, CString* why) {
  *out = nullptr;
  // The one server this program drives: its spreadsheet, served by an office
  // through the module that alone needs the office's libraries.
  if (prog_id && strcasecmp(prog_id, "Excel.Application") == 0) {
    CString reason;
    const OfficeModule* module = LoadOfficeModule(&reason);
    if (module) return module->create_application(out, why);
    if (why) {
      *why = kOfficeCannotStart + reason;
    }
    return CO_E_SERVER_EXEC_FAILURE;
  }
  return CO_E_CLASSSTRING;
}
