// The printers a user may choose for tickets.
#pragma once

#include <vector>

#include "platform/core/cstring.h"

// The print spooler's printers in its order, and whether it has a default one.
// FALSE when the spooler cannot be asked.
bool ListPrinters(std::vector<CString>* names, bool* has_default);
