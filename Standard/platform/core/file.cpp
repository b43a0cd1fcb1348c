#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plain_file.h"
#include "system_error.h"

namespace {

CFileException::Cause CauseOf(int err) {
  switch (err) {
    case ENOENT:
      return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return CFileException::badPath;
    case EACCES:
    case EPERM:
    case EROFS:
      return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT:
      return CFileException::diskFull;
    case EISDIR:
    case kErrnoNotPlainFile:
      return CFileException::invalidFile;
    default:
      return CFileException::generic;
  }
}

}  // namespace

CString CFileException::Reason() const {
  return ErrnoText(m_lOsError);
}

CString CFileException::GetErrorMessage() const {
  CString msg;
  msg.Format("%s: %s", m_strFileName.c_str(), Reason().c_str());
  return msg;
}

CFile::~CFile() {
  Close();
}

BOOL CFile::Open(const char* name, UINT flags, CFileException* error) {
  Close();
  int oflags = 0;
  if (flags & modeReadWrite)
    oflags |= O_RDWR;
  else if (flags & modeWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  int err = 0;
  int fd = OpenPlainFile(name, oflags, 0666, &err);
  if (fd < 0) {
    if (error) *error = CFileException(CauseOf(err), err, name);
    return FALSE;
  }
  fd_ = fd;
  path_ = name;
  return TRUE;
}

void CFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

UINT CFile::Read(void* buf, UINT count) {
  auto* p = static_cast<char*>(buf);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CauseOf(errno), errno, path_);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buf, UINT count) {
  const auto* p = static_cast<const char*>(buf);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CauseOf(errno), errno, path_);
    }
    done += static_cast<UINT>(n);
  }
}

std::uint64_t CFile::GetLength() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw CFileException(CauseOf(errno), errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t CFile::GetPosition() const {
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) throw CFileException(CauseOf(errno), errno, path_);
  return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::SeekToEnd() {
  off_t pos = ::lseek(fd_, 0, SEEK_END);
  if (pos < 0) throw CFileException(CauseOf(errno), errno, path_);
  return static_cast<std::uint64_t>(pos);
}

void CFile::SetLength(std::uint64_t length) {
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) throw CFileException(CauseOf(errno), errno, path_);
  }
}

void CFile::Flush() {
  if (fd_ >= 0) ::fsync(fd_);
}
