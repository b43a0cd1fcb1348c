// The program's DDE instance, its service name handle and the "XlTable" format:
// set by the main frame, read by the items and the server.
#include "app/mainfrm.h"

DWORD DdeInst = 0;
HSZ DdeServiceHsz = nullptr;
UINT XlTableFormat = 0;
