#include "logfiles.h"

#include "../platform/shell/folders.h"

CString DailyLogFolder() {
  return CommonAppDataFolder() + "Halvorik Scale Mfg/Tarvex_2_30/";
}
