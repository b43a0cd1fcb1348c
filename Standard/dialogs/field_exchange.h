// The field exchanges the setup dialogs share in their one-list Exchange(bool
// save), beside the class library's DDX_Text for texts. Numbers are shown with
// "%d" or "%g" and read back as the standard library's atoi and atof read them:
// the leading number (blanks and a sign allowed), 0 when there is none; nothing
// is refused. Every number read or shown uses the point.
#pragma once

#include "platform/window/dialog.h"

void DDX_LeadingInt(CDataExchange* dx, UINT id, int& value);
// A 16-bit field keeps the low 16 bits of what was typed.
void DDX_LeadingInt(CDataExchange* dx, UINT id, SHORT& value);
void DDX_LeadingDouble(CDataExchange* dx, UINT id, double& value);
// A check box: checked when the field is nonzero, and 1 or 0 back.
void DDX_CheckFlag(CDataExchange* dx, UINT id, int& value);
