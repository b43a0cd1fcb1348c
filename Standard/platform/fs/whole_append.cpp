#include "whole_append.h"

void AppendWhole(CFile& file, const void* data, UINT size) {
  const std::uint64_t before = file.SeekToEnd();
  try {
    file.Write(data, size);
  } catch (const CFileException&) {
    // Cutting back needs no room; should it fail anyway, the write's cause is
    // the one worth telling.
    try {
      file.SetLength(before);
    } catch (const CFileException&) {
    }
    throw;
  }
}
