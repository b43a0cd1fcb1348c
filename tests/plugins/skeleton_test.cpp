// The common exports and instance table of every plug-in, through the recording
// test plug-in and the text plug-in loaded from CapDLLs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "plugin_library.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

class Skeleton : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("TARVEX_TEST_PLUGIN_LOG", (dir_ / "calls.txt").string()); }
  std::string Calls() { return FileText(dir_ / "calls.txt"); }

  TempDir dir_;
  ScopedEnv env_;
  const double values_[4] = {1.5, 2, 3, 4};
};

TEST_F(Skeleton, OnlyTheSixExportsAreVisible) {
  for (const char* name : {"Text", "TestRecorder"}) {
    PluginLibrary lib(name);
    EXPECT_TRUE(lib.Init && lib.DeInit && lib.SetVisibleInst && lib.WriteDbl && lib.WriteTimeDbl &&
                lib.WritePrt)
        << name;
    // The table, the record constructor and the settings code the plug-in
    // carries stay its own.
    for (const char* hidden : {"InstanceTable", "_Z15CheckedInstancei", "_Z15NewInstanceDatav",
                               "_ZN16CCaptureSettingsC1Ev", "_ZN7CString6FormatEPKcz"}) {
      EXPECT_FALSE(lib.Has(hidden)) << name << " shows " << hidden;
    }
  }
}

TEST_F(Skeleton, InitGrowsTheTableAndTheInstanceCheckGuardsTheWrites) {
  PluginLibrary lib("TestRecorder");
  CCaptureSettings settings;
  ASSERT_EQ(lib.Init(7, "t", &settings, 1), 0);
  const char* fields[20] = {"a"};

  struct Case {
    int instance;
    bool raises;
    bool written;
  } cases[] = {
      {7, false, true},                     // the record Init made
      {0, false, false},                    // grown entries are empty
      {6, false, false}, {8, true, false},  // beyond the 8 entries
      {-1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    const std::string before = Calls();
    if (c.raises) {
      EXPECT_THROW(lib.WritePrt(c.instance, fields, 20), std::invalid_argument);
      EXPECT_THROW(lib.WriteDbl(c.instance, values_, 4, 1), std::invalid_argument);
      EXPECT_THROW(lib.WriteTimeDbl(c.instance, values_, 4, 1), std::invalid_argument);
      EXPECT_THROW(lib.DeInit(c.instance), std::invalid_argument);
    } else {
      EXPECT_EQ(lib.WritePrt(c.instance, fields, 20), 0);
      EXPECT_EQ(lib.WriteDbl(c.instance, values_, 4, 1), 0);
      EXPECT_EQ(lib.WriteTimeDbl(c.instance, values_, 4, 1), 0);
    }
    EXPECT_EQ(Calls() != before, c.written);
  }
  EXPECT_EQ(lib.DeInit(7), 0);
}

TEST_F(Skeleton, InitCopiesTheSettingsAndStartRows) {
  PluginLibrary lib("TestRecorder");
  auto settings = std::make_unique<CCaptureSettings>();
  settings->StableStartRow = 11;
  settings->TimedStartRow = 12;
  settings->PrintStartRow = 13;
  ASSERT_EQ(lib.Init(2, "C:/out", settings.get(), 0), 0);
  // The program may free its record at once.
  settings.reset();
  EXPECT_EQ(lib.SetVisibleInst(2), 0);
  EXPECT_EQ(lib.DeInit(2), 0);
  EXPECT_NE(Calls().find("Init 2 [C:/out] visible 0 rows 11 12 13\nDeInit 2\n"), std::string::npos)
      << Calls();
}

TEST_F(Skeleton, NegativeInstanceInInitRaisesAndKeepsNothing) {
  PluginLibrary lib("TestRecorder");
  CCaptureSettings settings;
  EXPECT_THROW(lib.Init(-1, "t", &settings, 1), std::invalid_argument);
  // Nothing was stored: the table is still empty.
  EXPECT_THROW(lib.WritePrt(0, nullptr, 0), std::invalid_argument);
  EXPECT_EQ(Calls().find("Init"), std::string::npos);
}

TEST_F(Skeleton, DeInitEmptiesTheEntryOnce) {
  PluginLibrary lib("TestRecorder");
  CCaptureSettings settings;
  ASSERT_EQ(lib.Init(3, "t", &settings, 1), 0);
  EXPECT_EQ(lib.DeInit(3), 0);
  EXPECT_EQ(lib.DeInit(3), 0);
  const char* fields[20] = {"a"};
  EXPECT_EQ(lib.WritePrt(3, fields, 20), 0);
  EXPECT_EQ(Calls().find("WritePrt"), std::string::npos);
  EXPECT_EQ(Calls().find("DeInit 3\nDeInit"), std::string::npos) << Calls();
}

// SetVisibleInst shows a hidden instance's window once; it only marks an
// instance without a window, or one already visible.
TEST_F(Skeleton, SetVisibleInstShowsAHiddenWindowOnce) {
  struct Case {
    const char* target;
    int visible;
    int maximized;
  } cases[] = {{"window", 0, 1}, {"window", 1, 0}, {"plain", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " visible " + std::to_string(c.visible));
    fs::remove(dir_ / "calls.txt");
    PluginLibrary lib("TestRecorder");
    CCaptureSettings settings;
    ASSERT_EQ(lib.Init(2, c.target, &settings, c.visible), 0);
    EXPECT_EQ(lib.SetVisibleInst(2), 0);
    EXPECT_EQ(lib.SetVisibleInst(2), 0);
    EXPECT_EQ(lib.SetVisibleInst(1), 0);  // an empty entry
    EXPECT_EQ(lib.DeInit(2), 0);
    EXPECT_EQ(static_cast<int>(CountOf(Calls(), "Maximize 2")), c.maximized) << Calls();
  }
}

TEST_F(Skeleton, SetVisibleInstNeedsNoRecord) {
  PluginLibrary lib("TestRecorder");
  EXPECT_EQ(lib.SetVisibleInst(100), 0);
  EXPECT_EQ(lib.SetVisibleInst(-4), 0);
}

// A second Init for a live instance (a restarted binding while the old one is
// still used) replaces the record; the old binding's DeInit leaves the new one working.
TEST_F(Skeleton, SecondInitIsUndoneByTheLastDeInitOnly) {
  PluginLibrary lib("TestRecorder");
  CCaptureSettings settings;
  ASSERT_EQ(lib.Init(1, "day1", &settings, 1), 0);
  ASSERT_EQ(lib.Init(1, "day2", &settings, 1), 0);
  EXPECT_EQ(lib.DeInit(1), 0);
  EXPECT_EQ(lib.WriteDbl(1, values_, 4, 1), 0);
  EXPECT_EQ(lib.DeInit(1), 0);
  EXPECT_EQ(lib.WriteDbl(1, values_, 4, 1), 0);
  const std::string calls = Calls();
  EXPECT_NE(calls.find("Init 1 [day1]"), std::string::npos);
  EXPECT_NE(
      calls.find("DeInit 1\nInit 1 [day2] visible 1 rows 5 5 5\nWriteDbl 1 1.5 2 3 4\nDeInit 1\n"),
      std::string::npos)
      << calls;
}

TEST_F(Skeleton, UnloadingFreesRecordsLeftWithoutDeInit) {
  {
    PluginLibrary lib("TestRecorder");
    CCaptureSettings settings;
    ASSERT_EQ(lib.Init(4, "t", &settings, 1), 0);
  }
  // The library really leaves the process with its last release.
  EXPECT_NE(Calls().find("load\nInit 4 [t] visible 1 rows 5 5 5\nunload\n"), std::string::npos)
      << Calls();
}

// Repeated loading and unloading leaves nothing behind (the sanitizer build
// checks for leaks when the test program ends).
TEST_F(Skeleton, HundredLoadCyclesWithRecords) {
  for (int cycle = 0; cycle < 100; ++cycle) {
    PluginLibrary lib("Text");
    CCaptureSettings settings;
    ASSERT_EQ(lib.Init(cycle % 20, (dir_ / "out.txt").c_str(), &settings, 1), 0);
    if (cycle % 2 == 0) {
      ASSERT_EQ(lib.DeInit(cycle % 20), 0);
    }
  }
}

TEST(PluginLoader, MissingLibraryGivesTheLoadersReason) {
  EXPECT_EQ(LoadLibraryA(PluginPath("NoSuchPlugin").c_str()), nullptr);
  EXPECT_NE(LibraryLoadError().Find("Tarvex_NoSuchPlugin.so"), -1) << LibraryLoadError().c_str();
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "Init"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(PluginLoader, MissingExportIsNull) {
  PluginLibrary lib("TestPartial");
  EXPECT_NE(lib.Init, nullptr);
  EXPECT_EQ(lib.WritePrt, nullptr);
  EXPECT_EQ(lib.WriteDbl, nullptr);
}

// The program's own folder offers only the program's plug-ins in "Storage:"; the
// test plug-ins sit in the tests' program folder beside links to the real ones.
TEST(PluginFolders, TestPluginsStayOutOfTheProgramsFolder) {
  const fs::path program = fs::path(TARVEX_BINARY_DIR) / "CapDLLs";
  const fs::path tests = fs::path(TARVEX_TEST_PROGRAM_DIR) / "CapDLLs";
  for (const char* name : {"Tarvex_TestRecorder.so", "Tarvex_TestPartial.so"}) {
    EXPECT_FALSE(fs::exists(program / name)) << name;
    EXPECT_TRUE(fs::exists(tests / name)) << name;
  }
  EXPECT_TRUE(fs::exists(program / "Tarvex_Text.so"));
  EXPECT_TRUE(fs::exists(tests / "Tarvex_Text.so"));
}

}  // namespace
}  // namespace tarvex::test
