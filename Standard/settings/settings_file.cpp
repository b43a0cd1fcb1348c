#include "settings_file.h"

#include "platform/core/messagebox.h"

SettingsFileResult LoadSettingsFile(const char* path, const SerializeFn& serialize) {
  SettingsFileResult result;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &result.error)) {
    // A folder, pipe or device under the name is no settings file, and reading
    // one would block or fail: like a damaged file, it is raised.
    if (result.error.m_cause == CFileException::invalidFile)
      throw CArchiveException(CArchiveException::notAFile, path);
    result.step = SettingsFileResult::OpenFailed;
    return result;
  }
  try {
    CArchive ar(&file, CArchive::load, 4096);
    serialize(ar);
    ar.Close();
  } catch (const CFileException& e) {
    // The file went away or its medium failed while it was read.
    throw CArchiveException(CArchiveException::genericException, e.m_strFileName);
  }
  return result;
}

SettingsFileResult StoreSettingsFile(const char* path, const SerializeFn& serialize) {
  SettingsFileResult result;
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &result.error)) {
    result.step = SettingsFileResult::OpenFailed;
    return result;
  }
  try {
    CArchive ar(&file, CArchive::store, 4096);
    serialize(ar);
    ar.Close();
  } catch (const CFileException& e) {
    result.step = SettingsFileResult::WriteFailed;
    result.error = e;
  }
  return result;
}

void ReportSaveFailure(const CFileException& error) {
  CString text;
  text.Format("Cannot save [%s]\r\n%s", error.m_strFileName.c_str(), error.Reason().c_str());
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void ReadCountedList(int count, int keep, const std::function<void(int index)>& read_one) {
  for (int i = 0; i < count; ++i) read_one(i < keep ? i : -1);
}
