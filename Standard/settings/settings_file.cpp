#include "settings_file.h"

#include <cstring>
#include <filesystem>

#include "platform/core/messagebox.h"

SettingsFileResult LoadSettingsFile(const char* path, const SerializeFn& serialize) {
  SettingsFileResult result;
  // A pipe or device under the file's name would block the open or the reads for
  // good; like a folder, it is no settings file.
  std::error_code ec;
  auto type = std::filesystem::status(path, ec).type();
  if (!ec && type != std::filesystem::file_type::regular)
    throw CArchiveException(CArchiveException::genericException, path);
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &result.error)) {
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
  text.Format("Cannot save [%s]\r\n%s", error.m_strFileName.c_str(),
              std::strerror(error.m_lOsError));
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void ReadCountedList(int count, int keep, const std::function<void(int index)>& read_one) {
  for (int i = 0; i < count; ++i) read_one(i < keep ? i : -1);
}
