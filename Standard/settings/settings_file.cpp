#include "settings_file.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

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

namespace {

// A name beside `path` that no other save uses at the same moment: the process,
// the thread and the clock.
CString TemporaryNameFor(const char* path) {
  CString name;
  name.Format(
      "%s.~%ld-%zx-%llx", path, static_cast<long>(::getpid()),
      std::hash<std::thread::id>()(std::this_thread::get_id()),
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return name;
}

}  // namespace

SettingsFileResult StoreSettingsFile(const char* path, const SerializeFn& serialize) {
  SettingsFileResult result;
  // Written beside the old file and renamed over it once complete and on disk:
  // a crash or a full disk halfway leaves the old file as it was.
  const CString temporary = TemporaryNameFor(path);
  struct RemoveUnlessKept {
    const CString& name;
    bool keep = false;
    ~RemoveUnlessKept() {
      if (!keep) ::unlink(name.c_str());
    }
  } cleanup{temporary};
  CFile file;
  if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary,
                 &result.error)) {
    result.step = SettingsFileResult::OpenFailed;
    result.error.m_strFileName = path;
    return result;
  }
  try {
    CArchive ar(&file, CArchive::store, 4096);
    serialize(ar);
    ar.Close();
    file.Flush();
  } catch (const CFileException& e) {
    result.step = SettingsFileResult::WriteFailed;
    result.error = e;
    result.error.m_strFileName = path;
    return result;
  }
  file.Close();
  if (std::rename(temporary.c_str(), path) != 0) {
    result.step = SettingsFileResult::WriteFailed;
    result.error = CFileException(CFileException::generic, errno, path);
    return result;
  }
  cleanup.keep = true;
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
