// What a user does to the office behind a plug-in, done from outside the plug-in:
// closing the workbook's window, or killing the office.
#pragma once

#include <vector>

#include "platform/core/wintypes.h"

namespace tarvex::test {

// Closes every workbook window of the office `pid`, as a user closing them would,
// through a connection of the test's own to that office. FALSE when none closed.
bool CloseWorkbooksAsUser(DWORD pid);

// Kills the office `pid` and waits until it has ended. FALSE when it did not end.
bool KillOffice(DWORD pid);

// The newest office this program started (one the plug-in started), 0 for none.
DWORD NewestOfficePid();
// How many offices of this program run.
int RunningOffices();
// The offices the process `parent` started (another program the test runs).
std::vector<DWORD> OfficesOf(DWORD parent);

}  // namespace tarvex::test
