#include "printer_names.h"

// Completed with the print spooler: until then no printer is offered.
bool ListPrinters(std::vector<CString>*, bool*) {
  return false;
}
