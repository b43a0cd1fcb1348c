// Error texts of last-error codes and errno values (result codes: tests/ado),
// and the plain-file open that _lopen, CFile and the exclusive open share.
#include "platform/core/system_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/file.h"
#include "platform/core/lfile.h"
#include "platform/core/plain_file.h"
#include "platform/fs/exclusive_file.h"
#include "support/temp_dir.h"

namespace {

TEST(SystemErrorText, EachKindOfCodeHasItsText) {
  struct Case {
    DWORD code;
    std::string text;
  } cases[] = {
      {ErrorFromErrno(ENOENT), std::strerror(ENOENT)},
      // errno 6 is no Windows handle error.
      {ErrorFromErrno(6), std::strerror(6)},
      {ErrorFromErrno(kErrnoNotPlainFile), "it is no plain file"},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_DEVICE_REMOVED, "The device has been removed."},
      {RPC_S_SERVER_UNAVAILABLE, "The print server is unavailable."},
      {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
      {12345, "System error 12345."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemErrorText(c.code).str(), c.text) << c.code;
    char buffer[128];
    ASSERT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr),
        c.text.size());
    EXPECT_EQ(buffer, c.text);
  }
}

class PlainFileOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.folder() + "plain.txt";
    std::ofstream(file_) << "bytes";
    fifo_ = dir_.folder() + "pipe";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    link_ = dir_.folder() + "link";
    ASSERT_EQ(::symlink(file_.c_str(), link_.c_str()), 0);
    missing_ = dir_.folder() + "missing";
    folder_ = dir_.path().string();
  }

  tarvex::test::TempDir dir_;
  std::string file_, fifo_, link_, missing_, folder_;
};

// A pipe without a writer would hold a blocking open for ever; none of these
// may wait (the test would hang).
TEST_F(PlainFileOpen, EveryOpenerRefusesAPipeAtOnceAndSaysWhy) {
  struct Case {
    const std::string* path;
    int flags;
    int error;
  } cases[] = {
      {&file_, O_RDONLY, 0},
      {&file_, O_WRONLY | O_APPEND, 0},
      {&fifo_, O_RDONLY, kErrnoNotPlainFile},
      // Writing to a pipe nobody reads fails in the open itself.
      {&fifo_, O_WRONLY | O_CREAT, kErrnoNotPlainFile},
      {&folder_, O_RDONLY, EISDIR},
      {&link_, O_RDONLY, 0},
      {&link_, O_RDONLY | O_NOFOLLOW, ELOOP},
      {&missing_, O_RDONLY, ENOENT},
  };
  for (const Case& c : cases) {
    int error = 0;
    const int fd = OpenPlainFile(c.path->c_str(), c.flags, 0600, &error);
    EXPECT_EQ(fd >= 0 ? 0 : error, c.error) << *c.path << " " << c.flags;
    if (fd < 0) continue;
    // Open, it blocks as any file does.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
  }

  EXPECT_EQ(_lopen(fifo_.c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(SystemErrorText(GetLastError()).str(), "it is no plain file");
  CFile file;
  CFileException error(CFileException::none, 0, "");
  EXPECT_FALSE(file.Open(fifo_.c_str(), CFile::modeWrite | CFile::modeCreate, &error));
  EXPECT_EQ(error.m_cause, CFileException::invalidFile);
  EXPECT_EQ(error.GetErrorMessage().str(), fifo_ + ": it is no plain file");
  ExclusiveReadFile exclusive;
  int exclusive_error = 0;
  EXPECT_FALSE(exclusive.Open(fifo_.c_str(), &exclusive_error));
  EXPECT_EQ(exclusive_error, kErrnoNotPlainFile);
}

TEST_F(PlainFileOpen, LopenErrorsReadAsTheSystemsMessage) {
  struct Case {
    const std::string* path;
    std::string text;
  } cases[] = {
      {&missing_, std::strerror(ENOENT)},
      {&folder_, std::strerror(EISDIR)},
      {&fifo_, "it is no plain file"},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(_lopen(c.path->c_str(), OF_READ), HFILE_ERROR) << *c.path;
    EXPECT_EQ(SystemErrorText(GetLastError()).str(), c.text) << *c.path;
  }
  HFILE ok = _lopen(file_.c_str(), OF_READ);
  ASSERT_NE(ok, HFILE_ERROR);
  char bytes[8] = {};
  EXPECT_EQ(_lread(ok, bytes, sizeof bytes), 5u);
  _lclose(ok);
}

}  // namespace
