// Opening a web address in the user's browser: through the desktop first,
// then by starting the default browser's own command.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"
#include "platform/shell/browser.h"

// TRUE when the desktop opened `target` or the browser command was started.
BOOL OpenInBrowser(const char* target, int show);

// 0 when `sub_key` of `root` opened; `out` then holds its default value. Else
// the code of the failure, and `out` is untouched.
LONG QueryRegistryValue(HKEY root, const char* sub_key, CString& out);

// Cuts a browser command line at its placeholder for the address: the quoted
// form ("%1" in double quotes) first, else the bare one; the placeholders of
// desktop entries (%u %U %f %F) and of $BROWSER (%s) count like %1. The
// placeholder and everything after it are dropped; without one the command
// stays whole.
CString CutAtBrowserPlaceholder(const CString& command);
