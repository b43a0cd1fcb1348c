// A plug-in for tests that exports Init and DeInit only: the program must treat
// each missing export as a call that does nothing.
#include "plugin_common/plugin_interface.h"

TARVEX_PLUGIN_EXPORT int Init(int, const char*, const CCaptureSettings*, int) {
  return 0;
}

TARVEX_PLUGIN_EXPORT int DeInit(int) {
  return 0;
}
