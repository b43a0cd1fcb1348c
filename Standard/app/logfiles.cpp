#include "logfiles.h"

#include "../platform/shell/folders.h"

CString DailyLogFolder() {
  return VersionedDataFolder();
}
