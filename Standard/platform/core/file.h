// Binary file handle with the open modes and error reports the settings code uses.
#pragma once

#include <cstdint>

#include "cstring.h"
#include "wintypes.h"

// Raised by CFile operations that the caller did not guard with an error out-parameter.
class CFileException {
 public:
  // invalidFile: something other than a plain file stands under the name (a
  // folder, a pipe, a device); m_lOsError is then EISDIR or kErrnoNotPlainFile.
  enum Cause {
    none = 0,
    generic,
    fileNotFound,
    badPath,
    accessDenied,
    diskFull,
    endOfFile,
    invalidFile
  };
  CFileException(Cause cause, int os_error, CString file)
      : m_cause(cause), m_lOsError(os_error), m_strFileName(std::move(file)) {}
  // The system's own description of the failure, with the file name.
  CString GetErrorMessage() const;
  // The description alone.
  CString Reason() const;

  Cause m_cause;
  int m_lOsError;  // errno of the failing call
  CString m_strFileName;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeBinary = 0x8000,
  };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // Returns FALSE and fills `error` (when given) instead of throwing.
  BOOL Open(const char* name, UINT flags, CFileException* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Short reads only at the end of the file; throws CFileException on I/O errors.
  UINT Read(void* buf, UINT count);
  void Write(const void* buf, UINT count);
  std::uint64_t GetLength() const;
  std::uint64_t GetPosition() const;
  std::uint64_t SeekToEnd();
  // Cuts the file to `length` bytes (or extends it with zeros).
  void SetLength(std::uint64_t length);
  void Flush();
  const CString& GetFilePath() const { return path_; }

 private:
  int fd_ = -1;
  CString path_;
};
