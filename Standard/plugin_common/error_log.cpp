#include "plugin_common/error_log.h"

#include "platform/core/file.h"
#include "platform/core/text_append.h"
#include "platform/shell/folders.h"

BOOL AppendErrorLog(std::initializer_list<const char*> fixed_paths, const char* text) {
  for (const char* fixed : fixed_paths) {
    CFile file;
    const AppendResult result =
        AppendTextMode(file, MapFixedPath(fixed),
                       CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, text);
    // Only a file that does not open sends the text on to the next one.
    if (result != AppendResult::NotOpened) return result == AppendResult::Written;
  }
  return FALSE;
}
