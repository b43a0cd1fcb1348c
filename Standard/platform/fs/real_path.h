// Where a path really leads, with every symbolic link and "." or ".." resolved.
#pragma once

#include "../core/cstring.h"
#include "../core/wintypes.h"

// FALSE when the path or a folder on the way does not exist.
BOOL GetRealPath(const char* path, CString& real);
// TRUE when `path` exists and really leads to `folder` or somewhere below it.
bool PathLeadsInto(const char* path, const char* folder);
