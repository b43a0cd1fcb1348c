// The application object and the program-wide values it sets at start-up.
#pragma once

#include "../platform/core/cstring.h"

class CTessmarkApp {
 public:
  // Set by SHIFT at start-up or by an invalid control code in a profile; read by
  // every starting document. Never cleared during a run.
  static int CommDisabled;
  // The indicator index (0..19) the next new document takes.
  static int NewIndicatorIndex;
};

// Folders end in "/" (the separator of this platform), as the file-name formats expect.
extern CString AppName;
extern CString ProgramFolder;
extern CString DataFolder;
