#include <strings.h>

#include "calc/calc_objects.h"
#include "oledisp.h"

HRESULT CoCreateInstanceByName(const char* prog_id, LPDISPATCH* out, CString* why) {
  *out = nullptr;
  // The one server this program drives: its spreadsheet, served by an office.
  if (prog_id && strcasecmp(prog_id, "Excel.Application") == 0) {
    return CreateCalcApplication(out, why);
  }
  return CO_E_CLASSSTRING;
}
