// Watched-file indicators on temp folders: files dropped while the document
// watches, files already there, empty and still-open files, the ".DAT"
// default, a folder that cannot be watched, and two indicators side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/at_scope_end.h"
#include "support/capability.h"
#include "support/document_harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using tarvex::test::DocumentHarness;
using tarvex::test::TempDir;

// Each capture logs its first line as item "ID".
DevProfileBlock WatchProfile() {
  DevProfileBlock p;
  p.Delimiters[0] = '\r';
  p.Delimiters[1] = '\n';
  p.DelimiterLen = 2;
  p.Items[0].Flag = 101;
  p.Items[0].Name = "ID";
  return p;
}

void Drop(const fs::path& file, const std::string& text) {
  tarvex::test::WriteBytes(file, std::vector<unsigned char>(text.begin(), text.end()));
}

class WatchIndicator {
 public:
  explicit WatchIndicator(const std::string& watch_file) {
    h.doc.Settings.Port = "File";
    h.doc.Settings.Name = "Scale";
    h.doc.Settings.WatchFile = watch_file;
    h.doc.ConnType = 2;
    h.doc.ProfileBlock = WatchProfile();
  }
  // Starts the document and returns once its watch thread sees the folder:
  // files dropped before that wait for the next change, as they should.
  void StartOnly() { ASSERT_TRUE(h.doc.StartCommunications()); }
  void Start() {
    StartOnly();
    const CString& path = h.doc.Settings.WatchFile;
    const fs::path probe = fs::path(path.Left(path.ReverseFind('/')).str()) / ".probe";
    auto scans = [&] { return h.view.Count(ViewCall::ScanWatchDirectory); };
    for (int i = 0; i < 100 && scans() == 0; ++i) {
      Drop(probe, "p");
      h.loop.RunUntil([&] { return scans() > 0; }, milliseconds(20));
    }
    ASSERT_GT(scans(), 0) << "the folder is not being watched";
    fs::remove(probe);
    h.loop.RunFor(milliseconds(20));
  }
  // Runs the loop until the capture whose first line is `id` was logged `times` times.
  bool Parsed(const std::string& id, int times = 1, milliseconds wait = milliseconds(2000)) {
    return h.loop.RunUntil([&] { return h.CountLog("ID: " + id + " ") >= times; }, wait);
  }

  DocumentHarness h;
};

class WatchTest : public ::testing::Test {
 protected:
  std::string Pattern() const { return (drop / "*.DAT").string(); }
  TempDir drop;
};

TEST_F(WatchTest, TwoFilesDroppedAtOnceAreEachParsedOnceAndDeleted) {
  WatchIndicator ind(Pattern());
  ind.Start();
  Drop(drop / "a.DAT", "FILE-A\r\n");
  Drop(drop / "b.dat", "FILE-B\r\n");  // the pattern matches without regard to case
  ASSERT_TRUE(ind.Parsed("FILE-A"));
  ASSERT_TRUE(ind.Parsed("FILE-B"));
  ind.h.loop.RunFor(milliseconds(100));
  EXPECT_EQ(ind.h.CountLog("ID: FILE-A "), 1);
  EXPECT_EQ(ind.h.CountLog("ID: FILE-B "), 1);
  EXPECT_FALSE(fs::exists(drop / "a.DAT"));
  EXPECT_FALSE(fs::exists(drop / "b.dat"));
}

TEST_F(WatchTest, FileOfOtherNamesIsLeftAlone) {
  WatchIndicator ind(Pattern());
  ind.Start();
  Drop(drop / "notes.txt", "NOTES\r\n");
  Drop(drop / "go.DAT", "GO\r\n");
  ASSERT_TRUE(ind.Parsed("GO"));
  EXPECT_TRUE(fs::exists(drop / "notes.txt"));
  EXPECT_EQ(ind.h.CountLog("ID: NOTES "), 0);
}

TEST_F(WatchTest, LongFileGivesItsFirst511BytesAndIsDeleted) {
  WatchIndicator ind(Pattern());
  ind.Start();
  std::string text = "BIG\r\n" + std::string(595, 'x');
  ASSERT_EQ(text.size(), 600u);
  Drop(drop / "big.DAT", text);
  ASSERT_TRUE(ind.Parsed("BIG"));
  EXPECT_FALSE(fs::exists(drop / "big.DAT"));
  CriticalSectionLock lock(ind.h.doc.FrameLock);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ind.h.doc.FrameBuffer), 511),
            text.substr(0, 511));
  EXPECT_EQ(ind.h.doc.FrameBuffer[511], 0);
}

TEST_F(WatchTest, EmptyFileIsRetriedUntilItHasContent) {
  WatchIndicator ind(Pattern());
  ind.Start();
  Drop(drop / "late.DAT", "");
  // 200 ms apart (2 ms here): the folder is scanned again and again, nothing parsed.
  ASSERT_TRUE(ind.h.loop.RunUntil(
      [&] { return ind.h.view.Count(ViewCall::ScanWatchDirectory) >= 10; }, milliseconds(2000)));
  EXPECT_TRUE(fs::exists(drop / "late.DAT"));
  EXPECT_EQ(ind.h.CountLog("ID: LATE "), 0);
  // Filled in place by a writer that keeps the same file.
  int fd = ::open((drop / "late.DAT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "LATE\r\n", 6), 6);
  ::close(fd);
  ASSERT_TRUE(ind.Parsed("LATE"));
  EXPECT_FALSE(fs::exists(drop / "late.DAT"));
}

TEST_F(WatchTest, FileStillOpenForWritingWaitsForItsWriter) {
  WatchIndicator ind(Pattern());
  ind.Start();
  int fd = ::open((drop / "slow.DAT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "SLOW", 4), 4);
  ind.h.loop.RunFor(milliseconds(100));
  EXPECT_TRUE(fs::exists(drop / "slow.DAT")) << "read and deleted while half written";
  ASSERT_EQ(::write(fd, "-DONE\r\n", 7), 7);
  ::close(fd);
  ASSERT_TRUE(ind.Parsed("SLOW-DONE"));
  EXPECT_EQ(ind.h.CountLog("ID: SLOW "), 0);
}

// What is not a plain readable file is left in the folder and said once in the
// window; it waits for the next change in the folder instead of being retried
// five times a second for ever.
struct RefusedCase {
  const char* name;
  void (*place)(const fs::path& folder);  // puts "odd.DAT" into the folder
  const char* before;                     // the window's line: this, the path in [], then
  const char* after;
};

void PlaceLink(const fs::path& folder) {
  Drop(folder / "secret.txt", "SECRET\r\n");
  fs::create_symlink(folder / "secret.txt", folder / "odd.DAT");
}
void PlacePipe(const fs::path& folder) {
  ASSERT_EQ(::mkfifo((folder / "odd.DAT").c_str(), 0600), 0);
}
void PlaceUnreadable(const fs::path& folder) {
  Drop(folder / "odd.DAT", "LOCKED\r\n");
  fs::permissions(folder / "odd.DAT", fs::perms::none);
}

class WatchRefusedTest : public WatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(WatchRefusedTest, IsLeftAndSaidOnceWithoutRetrying) {
  const RefusedCase& c = GetParam();
  // As root every file is readable: this thread drops the power to read past
  // a file's mode for the test's life.
  ASSERT_EQ(tarvex::test::DropCapabilityForThisThread(CAP_DAC_OVERRIDE), "");
  ASSERT_EQ(tarvex::test::DropCapabilityForThisThread(CAP_DAC_READ_SEARCH), "");
  tarvex::test::AtScopeEnd restore([] {
    tarvex::test::RaiseCapabilityForThisThread(CAP_DAC_OVERRIDE);
    tarvex::test::RaiseCapabilityForThisThread(CAP_DAC_READ_SEARCH);
  });
  WatchIndicator ind(Pattern());
  ind.Start();
  c.place(drop.path());
  const std::string line =
      std::string(c.before) + " [" + (drop / "odd.DAT").string() + "]" + c.after;
  ASSERT_TRUE(ind.h.loop.RunUntil([&] { return ind.h.CountLog(line) == 1; }, milliseconds(2000)))
      << ind.h.view.LogCtrl.GetText();
  // No retry of its own: the scans stop until the folder changes.
  ind.h.loop.RunFor(milliseconds(50));
  const int scans = ind.h.view.Count(ViewCall::ScanWatchDirectory);
  ind.h.loop.RunFor(milliseconds(100));
  EXPECT_EQ(ind.h.view.Count(ViewCall::ScanWatchDirectory), scans) << "retried on its own";
  // The next change scans again; the file is not said a second time, and
  // other files still come through.
  Drop(drop / "next.DAT", "NEXT\r\n");
  ASSERT_TRUE(ind.Parsed("NEXT"));
  EXPECT_EQ(ind.h.CountLog(line), 1);
  EXPECT_EQ(ind.h.CountLog("SECRET"), 0);
  EXPECT_EQ(ind.h.CountLog("LOCKED"), 0);
  EXPECT_TRUE(fs::exists(fs::symlink_status(drop / "odd.DAT")));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WatchRefusedTest,
    ::testing::Values(RefusedCase{"link", PlaceLink,
                                  "Error - Link left in the folder, only plain files are read", ""},
                      RefusedCase{"pipe", PlacePipe, "Error - Cannot read", " it is no plain file"},
                      RefusedCase{"unreadable", PlaceUnreadable, "Error - Cannot read",
                                  " Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchTest, FilePresentBeforeTheStartIsReadAtTheFirstChange) {
  Drop(drop / "early.DAT", "EARLY\r\n");
  WatchIndicator ind(Pattern());
  ind.StartOnly();
  ind.h.loop.RunFor(milliseconds(100));
  EXPECT_EQ(ind.h.CountLog("ID: EARLY "), 0);
  Drop(drop / "other.txt", "x");
  ASSERT_TRUE(ind.Parsed("EARLY"));
}

// How the watched path is completed at the start, and the title that shows it.
struct PathCase {
  const char* name;
  const char* sub_path;  // below the drop folder
  const char* watched;   // below the drop folder, after the start
  const char* file;      // a file that is then taken
};

class WatchPathTest : public WatchTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(WatchPathTest, DefaultsTheExtensionOnlyWithoutAnyDot) {
  const PathCase& c = GetParam();
  fs::create_directories((drop / c.sub_path).parent_path());
  WatchIndicator ind((drop / c.sub_path).string());
  ind.Start();
  const std::string watched = (drop / c.watched).string();
  EXPECT_EQ(ind.h.doc.Settings.WatchFile.str(), watched);
  EXPECT_EQ(ind.h.doc.GetTitle().str(), "Scale  Watch File: " + watched);
  Drop((drop / c.watched).parent_path() / c.file, "TAKEN\r\n");
  ASSERT_TRUE(ind.Parsed("TAKEN"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WatchPathTest,
    ::testing::Values(PathCase{"wildcard", "in/*", "in/*.DAT", "t1.DAT"},
                      PathCase{"name", "in/ticket", "in/ticket.DAT", "TICKET.dat"},
                      PathCase{"dot_only_in_folder", "Data.1/ticket", "Data.1/ticket", "ticket"},
                      PathCase{"extension_given", "in/*.txt", "in/*.txt", "x.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchTest, FolderThatCannotBeWatchedIsLoggedAndTheDocumentStays) {
  const std::string path = (drop / "missing" / "*.DAT").string();
  WatchIndicator ind(path);
  ind.StartOnly();
  const std::string line = "Error - Make sure file notify path is valid [" + path + "]";
  ASSERT_TRUE(ind.h.loop.RunUntil([&] { return ind.h.CountLog(line) == 1; }, milliseconds(2000)));
  // Logged without a time stamp.
  EXPECT_NE(ind.h.view.LogCtrl.GetText().find(line), std::string::npos);
  EXPECT_EQ(ind.h.view.LogCtrl.GetText().rfind("Error", 0), 0u);
}

TEST_F(WatchTest, ClosingOneOfTwoIndicatorsLeavesTheOtherWatching) {
  TempDir other;
  WatchIndicator first(Pattern());
  WatchIndicator second((other / "*.DAT").string());
  first.Start();
  second.Start();
  first.h.doc.StopFileWatch();
  Drop(drop / "one.DAT", "ONE\r\n");
  Drop(other / "two.DAT", "TWO\r\n");
  ASSERT_TRUE(second.Parsed("TWO"));
  first.h.loop.RunFor(milliseconds(100));
  EXPECT_EQ(first.h.CountLog("ID: ONE "), 0);
  EXPECT_TRUE(fs::exists(drop / "one.DAT")) << "the closed indicator still took files";
}

}  // namespace
