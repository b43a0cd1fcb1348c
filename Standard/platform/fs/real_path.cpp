#include "real_path.h"

#include <climits>
#include <cstdlib>

BOOL GetRealPath(const char* path, CString& real) {
  char* resolved = ::realpath(path, nullptr);
  if (!resolved) return FALSE;
  real = resolved;
  std::free(resolved);
  return TRUE;
}

bool PathLeadsInto(const char* path, const char* folder) {
  CString real_path, real_folder;
  if (!GetRealPath(path, real_path) || !GetRealPath(folder, real_folder)) return false;
  if (real_path == real_folder) return true;
  // "/srv/web" must not take in "/srv/website".
  if (real_folder.GetLength() == 0 || real_folder[real_folder.GetLength() - 1] != '/')
    real_folder += '/';
  return real_path.Left(real_folder.GetLength()) == real_folder;
}
