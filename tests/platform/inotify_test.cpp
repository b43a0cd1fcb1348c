// Folder change notifications, pattern search and "not shared" reading, on
// temp folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/system_error.h"
#include "platform/fs/change_notification.h"
#include "platform/fs/exclusive_file.h"
#include "platform/fs/find_file.h"
#include "platform/sync/event.h"
#include "support/temp_dir.h"

namespace {

using tarvex::test::TempDir;
using tarvex::test::WriteBytes;

// Name, folder-name, size and last-write changes: each case below (create, move in, delete,
// append, new folder) falls under one of them.
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// One change to the folder, made after the watch is in place.
struct ChangeCase {
  const char* name;
  void (*prepare)(const TempDir&);  // before the watch
  void (*change)(const TempDir&);
};

void Nothing(const TempDir&) {}
// Gives the delete and append cases an old.DAT to act on, while Nothing leaves the folder empty.
void MakeFile(const TempDir& d) {
  WriteBytes(d / "old.DAT", {'x'});
}

class ChangeNotificationTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeNotificationTest, SignalsOnceUntilTakenThenQuiet) {
  TempDir dir;
  GetParam().prepare(dir);
  HANDLE change = FindFirstChangeNotificationA(dir.path().c_str(), FALSE, kFilter);
  ASSERT_NE(change, nullptr);
  // The first 30 ms wait shows that a fresh handle is not already signalled.
  EXPECT_EQ(WaitForSingleObject(change, 30), WAIT_TIMEOUT) << "signalled without a change";
  GetParam().change(dir);
  EXPECT_EQ(WaitForSingleObject(change, 2000), WAIT_OBJECT_0);
  // FindNextChangeNotification takes the pending change. The next 30 ms wait proves the handle was
  // not left signalled.
  EXPECT_TRUE(FindNextChangeNotification(change));
  EXPECT_EQ(WaitForSingleObject(change, 30), WAIT_TIMEOUT) << "the change was not taken";
  EXPECT_TRUE(FindCloseChangeNotification(change));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeNotificationTest,
    ::testing::Values(
        ChangeCase{"file_created", Nothing,
                   [](const TempDir& d) {
                     WriteBytes(d / "a.DAT", {'1', '2'});
                   }},
        ChangeCase{"file_moved_in", Nothing,
                   [](const TempDir& d) {
                     // The file is made in a second temp folder and renamed in, so the watch sees
                     // only its arrival.
                     TempDir other;
                     WriteBytes(other / "t.DAT", {'1'});
                     std::filesystem::rename(other / "t.DAT", d / "t.DAT");
                   }},
        ChangeCase{"file_deleted", MakeFile,
                   [](const TempDir& d) { std::filesystem::remove(d / "old.DAT"); }},
        ChangeCase{"file_written", MakeFile,
                   [](const TempDir& d) { std::ofstream(d / "old.DAT", std::ios::app) << "more"; }},
        ChangeCase{"folder_created", Nothing,
                   [](const TempDir& d) { std::filesystem::create_directory(d / "sub"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeNotificationWaitTest, ChangeCountsBeforeTheQuitEventWhenBothAreSet) {
  TempDir dir;
  HANDLE handles[2] = {FindFirstChangeNotificationA(dir.path().c_str(), FALSE, kFilter),
                       CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  ASSERT_NE(handles[0], nullptr);
  WriteBytes(dir / "x.DAT", {'1'});
  // The event is manual-reset, so it stays set through both waits.
  SetEvent(handles[1]);
  // With both set, the lower index wins: the change at index 0 is reported first. Only after it is
  // taken does the event at index 1 come through.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 2000), WAIT_OBJECT_0);
  FindNextChangeNotification(handles[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 2000), WAIT_OBJECT_0 + 1);
  FindCloseChangeNotification(handles[0]);
  CloseHandle(handles[1]);
}

TEST(ChangeNotificationWaitTest, FolderThatCannotBeWatchedIsRefused) {
  TempDir dir;
  WriteBytes(dir / "plain", {'1'});
  // An empty path, a missing folder and a plain file all give a null handle.
  for (std::string bad : {std::string(), (dir / "missing").string(), (dir / "plain").string()}) {
    EXPECT_EQ(FindFirstChangeNotificationA(bad.c_str(), FALSE, kFilter), nullptr) << bad;
  }
  EXPECT_EQ(FindFirstChangeNotificationA(dir.path().c_str(), TRUE, kFilter), nullptr)
      << "sub-folders are not watched, so asking for them must not seem to work";
}

struct PatternCase {
  const char* pattern;
  const char* name;
  bool match;
};

// Lets gtest print a case as its pattern and name in failure messages instead of raw bytes.
void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << "pattern \"" << c.pattern << "\", name \"" << c.name << '"';
}

class FilePatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FilePatternTest, MatchesWithoutRegardToCase) {
  EXPECT_EQ(MatchesFilePattern(GetParam().pattern, GetParam().name), GetParam().match)
      << GetParam().pattern << " vs " << GetParam().name;
}

// '*' may match nothing, so "*.DAT" takes ".dat" and "*" takes "". The match must reach the end of
// the name ("ticket.dat.tmp" fails), '?' needs exactly one character ("tck.DAT" fails), and
// brackets are literal characters, not a set.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FilePatternTest,
    ::testing::Values(
        PatternCase{"*.DAT", "ticket.dat", true}, PatternCase{"*.DAT", "TICKET.DAT", true},
        PatternCase{"*.DAT", ".dat", true}, PatternCase{"*.DAT", "ticket.data", false},
        PatternCase{"*.DAT", "ticket.dat.tmp", false}, PatternCase{"*.DAT", "a.dat.dat", true},
        PatternCase{"ticket.DAT", "Ticket.Dat", true},
        PatternCase{"ticket.DAT", "ticket2.DAT", false},
        PatternCase{"t?ck*.D*T", "TICKET.DaT", true}, PatternCase{"t?ck*.D*T", "tck.DAT", false},
        PatternCase{"*", "", true}, PatternCase{"**a*", "bab", true},
        PatternCase{"[a].DAT", "[A].dat", true}, PatternCase{"[a].DAT", "a.DAT", false}));

TEST(FindFileTest, ListsMatchingEntriesWithTheirKindAndSize) {
  TempDir dir;
  WriteBytes(dir / "one.DAT", std::vector<unsigned char>(600, 'x'));
  WriteBytes(dir / "two.dat", {});
  WriteBytes(dir / "other.txt", {'1'});
  std::filesystem::create_directory(dir / "folder.DAT");
  std::set<std::string> seen;
  WIN32_FIND_DATAA found{};
  std::string pattern = (dir / "*.DAT").string();
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  ASSERT_NE(find, nullptr);
  do {
    const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // Folders get a trailing slash and files their size, so the set checks kind and size together.
    // The pattern leaves out other.txt, but the folder is still listed.
    seen.insert(std::string(found.cFileName) +
                (folder ? "/" : ":" + std::to_string(found.nFileSizeLow)));
  } while (FindNextFileA(find, &found));
  FindClose(find);
  EXPECT_EQ(seen, (std::set<std::string>{"one.DAT:600", "two.dat:0", "folder.DAT/"}));
}

TEST(FindFileTest, NothingMatchingOrNoFolderGivesNoHandle) {
  TempDir dir;
  WIN32_FIND_DATAA found{};
  // No match and a missing folder both give a null handle rather than an empty listing.
  EXPECT_EQ(FindFirstFileA((dir / "*.DAT").c_str(), &found), nullptr);
  EXPECT_EQ(FindFirstFileA((dir / "missing" / "*.DAT").c_str(), &found), nullptr);
}

TEST(ExclusiveReadFileTest, FileStillOpenForWritingIsNotOpened) {
  TempDir dir;
  const std::string path = (dir / "busy.DAT").string();
  int writer = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "half", 4), 4);
  ExclusiveReadFile file;
  // Refused while another descriptor holds the file open for writing. Once that writer closes, the
  // same file opens and yields the four bytes written.
  EXPECT_FALSE(file.Open(path.c_str())) << "a file its writer still holds was opened";
  ::close(writer);
  ASSERT_TRUE(file.Open(path.c_str()));
  char buf[16];
  EXPECT_EQ(file.Read(buf, sizeof buf), 4);
  file.Close();
  int error = 0;
  // The optional out-parameter receives the errno of a failed open.
  EXPECT_FALSE(file.Open((dir / "missing").c_str(), &error));
  EXPECT_EQ(error, ENOENT);
}

// Only a plain file dropped into the folder is taken: a link would put whatever
// it points at into the logs, and a pipe would block the reading thread.
TEST(ExclusiveReadFileTest, NothingButAPlainFileIsOpened) {
  TempDir dir;
  WriteBytes(dir / "target", {'s', 'e', 'c', 'r', 'e', 't'});
  std::filesystem::create_symlink(dir / "target", dir / "link.DAT");
  ASSERT_EQ(::mkfifo((dir / "pipe.DAT").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.DAT");
  const struct {
    const char* name;
    int error;
  } cases[] = {{"link.DAT", ELOOP}, {"pipe.DAT", kErrnoNotPlainFile}, {"folder.DAT", EISDIR}};
  for (const auto& c : cases) {
    ExclusiveReadFile file;
    int error = 0;
    EXPECT_FALSE(file.Open((dir / c.name).c_str(), &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// A lease whose break signal could not be set would be broken with SIGIO,
// which ends the program: then the file is read without one.
TEST(ExclusiveReadFileTest, NoLeaseWithoutItsSignal) {
  TempDir dir;
  WriteBytes(dir / "ticket.DAT", {'1'});
  int fd = ::open((dir / "ticket.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr int kNoSuchSignal = 1000;
  // A signal number the kernel rejects makes TakeReadLease return EINVAL. F_GETLEASE then shows
  // that no lease was left in place.
  EXPECT_EQ(TakeReadLease(fd, kNoSuchSignal), EINVAL);
  EXPECT_EQ(::fcntl(fd, F_GETLEASE), F_UNLCK);
  // With a valid signal the read lease is taken, and F_GETLEASE reports F_RDLCK.
  EXPECT_EQ(TakeReadLease(fd, SIGURG), 0);
  EXPECT_EQ(::fcntl(fd, F_GETLEASE), F_RDLCK);
  ::close(fd);
}

}  // namespace
