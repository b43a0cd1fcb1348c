// One record appended to a file as a whole or not at all.
#pragma once

#include "../core/file.h"

// Appends the `size` bytes at `data` to the end of the open `file`. When the
// write fails part-way (a full disk, a size limit), the file is cut back to
// the length it had before, so no torn record stays for the next one to be
// glued to. Throws CFileException with the cause of the failed write.
void AppendWhole(CFile& file, const void* data, UINT size);
