/*
 * Checks that CIndSettings loads and saves the indicator settings file in the layout
 * IndSettingsFile builds by hand. Each test runs in SettingsTest's temporary data folder with
 * message boxes recorded. WriteInd plants a file for a zero-based index, and Load or Save then
 * reads or writes IND<index+1>.DDE_Ind. The cases cover defaults, exact bytes, round trips, long
 * and wide strings, schema gates, odd list counts, truncated and damaged files, absurd counts,
 * folders and pipes under the file name, and failed saves.
 */
#include "settings/indsettings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <iterator>
#include <ostream>
#include <string>

#include "file_bytes.h"

using namespace tarvex::test;  // NOLINT: test helpers

namespace {

class IndSettingsTest : public tarvex::test::SettingsTest {
 protected:
  // Index 4 writes IND5.DDE_Ind, the file that Load(4) reads.
  void WriteInd(int index, const Bytes& bytes) {
    WriteBytes(Path("IND" + std::to_string(index + 1) + ".DDE_Ind"), bytes);
  }
};

TEST_F(IndSettingsTest, WithoutAFileTheRecordKeepsItsDefaultsSilently) {
  CIndSettings s;
  // With no file, Load must show no message and keep every default checked below.
  s.Load(0);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(s.Name, "(Untitled)");
  EXPECT_EQ(s.Port, "COM1");
  EXPECT_EQ(s.Baud, 9600);
  EXPECT_EQ(s.Parity, 0);
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.StopBits, 10);
  EXPECT_EQ(s.SampleSize, 100);
  EXPECT_EQ(s.HotKeyOn, 0);
  EXPECT_EQ(s.HotKeyCtrl, 1);
  EXPECT_EQ(s.HotKeyAlt, 1);
  EXPECT_EQ(s.HotKeyShift, 0);
  EXPECT_EQ(s.HotKey, "W");
  EXPECT_EQ(s.WedgeTemplate, "*W%0D");
  EXPECT_EQ(s.Printer, "[Default Printer]");
  EXPECT_EQ(s.ClientWindowText, "1");
  EXPECT_EQ(s.MaterialText, "Enter Material");
  EXPECT_EQ(s.PartNumberText, "Enter Part Number");
}

TEST_F(IndSettingsTest, FreshRecordIsStoredByteForByteAsTheLayoutSays) {
  CIndSettings s;
  // Index 2 saves to IND3.DDE_Ind, which is compared with the builder's output for a fresh record
  // and the default layout.
  ASSERT_TRUE(s.Save(2));
  // The builder writes the layout field by field: schema 7, 48 items, counts 3 and 10.
  EXPECT_EQ(ReadBytes(Path("IND3.DDE_Ind")), IndSettingsFile(CIndSettings()));
}

TEST_F(IndSettingsTest, FreshFileStartsAsTheLayoutTableSays) {
  CIndSettings s;
  ASSERT_TRUE(s.Save(0));
  Bytes got = ReadBytes(Path("IND1.DDE_Ind"));
  // The first fields of a fresh record are schema 7, name, port, an empty IP address, TCP port 0,
  // ping interval 0, baud 9600, parity 0, 8 data bits and stop bits 10.
  Bytes head = FileBytes()
                   .Int(7)
                   .Str("(Untitled)")
                   .Str("COM1")
                   .Str("")
                   .Int(0)
                   .Int(0)
                   .Int(9600)
                   .U32(0)
                   .U32(8)
                   .U32(10)
                   .bytes;
  ASSERT_GE(got.size(), head.size());
  EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(head.size())), head);
  // The file closes with the hot key group and the plug-in options of schema 7.
  Bytes tail = FileBytes().Int(0).Int(0).Int(1).Int(1).Str("W").Int(0).Str("*W%0D").Int(0).bytes;
  // Only the last bytes are compared here; the whole file is pinned by the byte-for-byte test
  // above.
  EXPECT_EQ(Bytes(got.end() - static_cast<long>(tail.size()), got.end()), tail);
}

TEST_F(IndSettingsTest, SavedRecordLoadsBackFieldForField) {
  CIndSettings want = DistinctSettings();
  ASSERT_TRUE(want.Save(19));
  // Index 19 must land in IND20.DDE_Ind.
  EXPECT_TRUE(std::filesystem::exists(Path("IND20.DDE_Ind")));
  CIndSettings got;
  got.Load(19);
  ExpectSameSettings(want, got);
}

TEST_F(IndSettingsTest, FileOfTheWindowsProgramLoadsFieldForField) {
  CIndSettings want = DistinctSettings();
  // Long and 16-bit-character strings as the Windows program may write them.
  want.ClientLineTemplate = std::string(300, 'L').c_str();
  // The 300 characters need the 0xFF escape and a 16-bit length. The 70000 characters exceed
  // 0xFFFE and need the 32-bit length form.
  want.WatchFile = std::string(70000, 'w').c_str();
  // Each pass rewrites the same file, first with 8-bit strings and then with 16-bit ones, and
  // loads it into a fresh record.
  for (bool wide : {false, true}) {
    WriteInd(4, IndSettingsFile(want, IndLayout{}, wide));
    CIndSettings got;
    got.Load(4);
    ExpectSameSettings(want, got);
  }
}

// Says which gated field groups a schema is expected to supply. Fields a schema does not reach
// must keep the fresh record's values.
struct SchemaCase {
  int schema;
  bool plug_in_name, timed_unit, printing, line_printer, hot_key, options;
};

void PrintTo(const SchemaCase& c, std::ostream* os) {
  *os << "schema " << c.schema;
}

class IndSettingsSchema : public IndSettingsTest,
                          public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(IndSettingsSchema, LoadsOnlyTheFieldsItsSchemaReaches) {
  const SchemaCase& c = GetParam();
  CIndSettings stored = DistinctSettings();
  IndLayout layout;
  layout.schema = c.schema;
  // Plug-in number 1, stored only below schema 2, must load as the name Excel 2000.
  layout.old_plug_in = 1;
  WriteInd(0, IndSettingsFile(stored, layout));

  CIndSettings got;
  const CIndSettings fresh;
  got.Load(0);
  EXPECT_EQ(got.Name, stored.Name);
  EXPECT_EQ(got.PartNumberText, stored.PartNumberText) << "items before the gates";
  // This column lies after the schema-gated timed unit, so matching it shows the reads stayed
  // aligned whether or not the unit was present.
  EXPECT_EQ(got.Capture.TimedPlatformColumns[2], stored.Capture.TimedPlatformColumns[2]);
  EXPECT_EQ(got.PlugInName, c.plug_in_name ? stored.PlugInName : CString("Excel 2000"));
  EXPECT_EQ(got.TimedUnit, c.timed_unit ? stored.TimedUnit : fresh.TimedUnit);
  EXPECT_EQ(got.PrintOn, c.printing ? stored.PrintOn : fresh.PrintOn);
  EXPECT_EQ(got.ColumnNames, c.printing ? stored.ColumnNames : fresh.ColumnNames);
  EXPECT_EQ(got.Printer, c.printing ? stored.Printer : fresh.Printer);
  EXPECT_EQ(got.LinePrinter, c.line_printer ? stored.LinePrinter : fresh.LinePrinter);
  EXPECT_EQ(got.HotKeyOn, c.hot_key ? stored.HotKeyOn : fresh.HotKeyOn);
  EXPECT_EQ(got.HotKeyCtrl, c.hot_key ? stored.HotKeyCtrl : fresh.HotKeyCtrl);
  EXPECT_EQ(got.HotKey, c.hot_key ? stored.HotKey : fresh.HotKey);
  EXPECT_EQ(got.Reserved2, c.hot_key ? stored.Reserved2 : fresh.Reserved2);
  EXPECT_EQ(got.WedgeTemplate, c.hot_key ? stored.WedgeTemplate : fresh.WedgeTemplate);
  EXPECT_EQ(got.PlugInOptions, c.options ? stored.PlugInOptions : fresh.PlugInOptions);
}

// Schema 8 is expected to read like schema 7, since the builder writes nothing further for it.
INSTANTIATE_TEST_SUITE_P(Cases, IndSettingsSchema,
                         ::testing::Values(SchemaCase{1, false, false, false, false, false, false},
                                           SchemaCase{2, true, false, false, false, false, false},
                                           SchemaCase{3, true, true, false, false, false, false},
                                           SchemaCase{4, true, true, true, false, false, false},
                                           SchemaCase{5, true, true, true, true, false, false},
                                           SchemaCase{6, true, true, true, true, true, false},
                                           SchemaCase{7, true, true, true, true, true, true},
                                           SchemaCase{8, true, true, true, true, true, true}));

TEST_F(IndSettingsTest, OldPlugInNumberNamesTheExcelPlugIn) {
  struct {
    int number;
    const char* name;
  } const cases[] = {{0, "Excel 97"}, {1, "Excel 2000"}, {2, "Excel 2002 (XP)"}, {3, ""}, {-1, ""}};
  for (const auto& c : cases) {
    IndLayout layout;
    layout.schema = 1;
    layout.old_plug_in = c.number;
    WriteInd(0, IndSettingsFile(CIndSettings(), layout));
    CIndSettings got;
    got.Load(0);
    EXPECT_EQ(got.PlugInName, c.name) << c.number;
    // The number takes four bytes, and the empty OutputTarget right after it shows that none were
    // skipped or added.
    EXPECT_EQ(got.OutputTarget, "") << "the following field still lines up";
  }
}

struct ListCase {
  const char* what;
  int shifts, triggers, items;
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.what;
}

class IndSettingsLists : public IndSettingsTest, public ::testing::WithParamInterface<ListCase> {};

// Larger counts carry entries the record has no room for, and the loader must read and drop them.
// Smaller, zero or negative counts leave the remaining entries at their defaults.
TEST_P(IndSettingsLists, CountsOtherThanTheFixedOnesKeepLaterFieldsInLine) {
  const ListCase& c = GetParam();
  CIndSettings stored = DistinctSettings();
  IndLayout layout;
  layout.shift_count = c.shifts;
  layout.trigger_count = c.triggers;
  layout.item_column_count = c.items;
  WriteInd(0, IndSettingsFile(stored, layout));

  CIndSettings got;
  const CIndSettings fresh;
  got.Load(0);
  // With 2 shifts, for example, ShiftTimes[2] keeps its default instead of the stored -1.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(got.ShiftTimes[i], i < c.shifts ? stored.ShiftTimes[i] : fresh.ShiftTimes[i]);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(got.Sound.Triggers[i].WavFile,
              i < c.triggers ? stored.Sound.Triggers[i].WavFile : fresh.Sound.Triggers[i].WavFile)
        << i;
  // Everything after the lists loads as stored.
  EXPECT_EQ(got.Tolerance, stored.Tolerance);
  EXPECT_EQ(got.Capture.TimedPlatformColumns[2], stored.Capture.TimedPlatformColumns[2]);
  EXPECT_EQ(got.WedgeTemplate, stored.WedgeTemplate);
  EXPECT_EQ(got.PlugInOptions, stored.PlugInOptions);
}

// CaseName turns each what text into the test name, e.g. more_shifts.
INSTANTIATE_TEST_SUITE_P(Cases, IndSettingsLists,
                         ::testing::Values(ListCase{"fixed", 3, 10, 20},
                                           ListCase{"more shifts", 5, 10, 20},
                                           ListCase{"more triggers", 3, 13, 20},
                                           ListCase{"more item columns", 3, 10, 23},
                                           ListCase{"fewer", 2, 4, 7}, ListCase{"none", 0, 0, 0},
                                           ListCase{"negative", -2, -1, -9}),
                         CaseName());

// Parity, data bits and stop bits are stored as 32-bit words, but only their low byte is expected
// to load.
TEST_F(IndSettingsTest, NarrowFieldsKeepTheirLowBits) {
  CIndSettings stored;
  Bytes file = IndSettingsFile(stored);
  // Parity, data bits and stop bits follow schema, three strings and three integers.
  size_t at =
      FileBytes().Int(7).Str("(Untitled)").Str("COM1").Str("").Int(0).Int(0).Int(0).bytes.size();
  for (int k = 0; k < 3; ++k) {
    file[at + 4 * k] = 0x02;  // 258 = 0x102
    file[at + 4 * k + 1] = 0x01;
  }
  WriteInd(0, file);
  CIndSettings got;
  got.Load(0);
  EXPECT_EQ(got.Parity, 2);
  EXPECT_EQ(got.DataBits, 2);
  EXPECT_EQ(got.StopBits, 2);
  // The fields before and after the changed words still load, so the oversized values moved no
  // read position.
  EXPECT_EQ(got.Name, "(Untitled)");
  EXPECT_EQ(got.WedgeTemplate, "*W%0D");
}

TEST_F(IndSettingsTest, TruncatedFileRaisesTheArchiveErrorAtEveryLength) {
  Bytes whole = IndSettingsFile(DistinctSettings());
  // Every proper prefix, from the empty file to one byte short, must make Load throw without any
  // message box.
  for (size_t len = 0; len < whole.size(); ++len) {
    WriteInd(0, Bytes(whole.begin(), whole.begin() + static_cast<long>(len)));
    CIndSettings got;
    EXPECT_THROW(got.Load(0), CArchiveException) << len;
  }
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(IndSettingsTest, FieldsReadBeforeTheDamageKeepTheirNewValues) {
  Bytes whole = IndSettingsFile(DistinctSettings());
  // Cut inside the sound settings: the names and thresholds are in, the rest not.
  size_t cut = whole.size() / 3;
  WriteInd(0, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
  CIndSettings got;
  EXPECT_THROW(got.Load(0), CArchiveException);
  // Name lies before the cut and keeps its loaded value, while WedgeTemplate, near the end, keeps
  // its default.
  EXPECT_EQ(got.Name, "Weighbridge north");
  EXPECT_EQ(got.WedgeTemplate, "*W%0D");
}

// The record's fields in the order the file holds them; a weight and the timed
// interval are each one field of two stored parts.
struct Field {
  const char* name;
  // Reports whether two records agree on the one field this entry stands for.
  bool (*same)(const CIndSettings&, const CIndSettings&);
};

bool SameWeight(const CWtVal& a, const CWtVal& b) {
  // Value and unit must both match exactly.
  return a.Value == b.Value && a.Unit == b.Unit;
}

// The position of a case's first_missing in this table splits the entries into fields expected
// from the file and fields expected to keep their defaults.
const Field kFieldsInFileOrder[] = {
    {"Name", [](auto& a, auto& b) { return a.Name == b.Name; }},
    {"Port", [](auto& a, auto& b) { return a.Port == b.Port; }},
    {"Baud", [](auto& a, auto& b) { return a.Baud == b.Baud; }},
    {"ProfileName", [](auto& a, auto& b) { return a.ProfileName == b.ProfileName; }},
    {"OnThreshold", [](auto& a, auto& b) { return SameWeight(a.OnThreshold, b.OnThreshold); }},
    {"OffThreshold", [](auto& a, auto& b) { return SameWeight(a.OffThreshold, b.OffThreshold); }},
    {"OutputFlags",
     [](auto& a, auto& b) {
       // The OutputTimed bit is masked out here because the TimedCaptureOn entry checks it after
       // the interval.
       const DWORD others = ~DWORD{CIndSettings::OutputTimed};
       return (a.OutputFlags & others) == (b.OutputFlags & others);
     }},
    {"PieceWeight", [](auto& a, auto& b) { return SameWeight(a.PieceWeight, b.PieceWeight); }},
    {"Target", [](auto& a, auto& b) { return a.Target == b.Target; }},
    {"TimedInterval",
     [](auto& a, auto& b) { return a.TimedCount == b.TimedCount && a.TimedUnit == b.TimedUnit; }},
    // Stored among the output flags, but taken only with the interval it needs.
    {"TimedCaptureOn",
     [](auto& a, auto& b) {
       return (a.OutputFlags & CIndSettings::OutputTimed) ==
              (b.OutputFlags & CIndSettings::OutputTimed);
     }},
    {"CaptureStableStartRow",
     [](auto& a, auto& b) { return a.Capture.StableStartRow == b.Capture.StableStartRow; }},
    {"ClientLineOn", [](auto& a, auto& b) { return a.ClientLineOn == b.ClientLineOn; }},
    {"Printer", [](auto& a, auto& b) { return a.Printer == b.Printer; }},
    {"WedgeTemplate", [](auto& a, auto& b) { return a.WedgeTemplate == b.WedgeTemplate; }},
    {"PlugInOptions", [](auto& a, auto& b) { return a.PlugInOptions == b.PlugInOptions; }},
};

size_t FieldIndex(const std::string& name) {
  for (size_t i = 0; i < std::size(kFieldsInFileOrder); ++i) {
    if (name == kFieldsInFileOrder[i].name) return i;
  }
  // An unknown name records a failure and returns 0, so every field is then checked against the
  // defaults.
  ADD_FAILURE() << "no field " << name;
  return 0;
}

// Where the bytes `part` first stand in `file`; the cut points are found by
// the distinct values stored there.
size_t Find(const Bytes& file, const Bytes& part) {
  // Only the first occurrence counts. A missing part fails the check and returns the file's size.
  auto at = std::search(file.begin(), file.end(), part.begin(), part.end());
  EXPECT_NE(at, file.end());
  return static_cast<size_t>(at - file.begin());
}

struct CutCase {
  const char* name;
  // The file's length: where a value stands, plus an offset.
  Bytes marker;
  // Bytes past the marker's start; for a double, 8 ends right before its unit.
  long offset;
  const char* first_missing;  // the first field the cut file does not supply whole
};

void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedIndSettings : public IndSettingsTest, public ::testing::WithParamInterface<CutCase> {};

// The record starts as one read from no file; what the cut file supplied whole
// is taken, every field from the cut on keeps its start value (above all the
// timed interval, whose count alone would run timed capture in milliseconds),
// and the file itself is left as it was.
TEST_P(DamagedIndSettings, FieldsFromTheCutOnKeepTheirStartValues) {
  const CutCase& c = GetParam();
  CIndSettings stored = DistinctSettings();
  // A count with four different bytes serves as the marker for the timed-interval cuts.
  stored.TimedCount = 0x51525354;  // 1364349780 of the unit below
  stored.TimedUnit = 1;
  // The stored record has timed capture on and a fresh record has it off, so the TimedCaptureOn
  // entry can tell them apart.
  ASSERT_TRUE(stored.OutputFlags & CIndSettings::OutputTimed);
  ASSERT_FALSE(CIndSettings().OutputFlags & CIndSettings::OutputTimed);
  const Bytes whole = IndSettingsFile(stored);
  // In InsideTheName, the marker is the length byte plus 17 characters, and offset 5 keeps the
  // length and the first four characters.
  const long cut = static_cast<long>(Find(whole, c.marker)) + c.offset;
  // The cut must leave a non-empty file that is still incomplete.
  ASSERT_GT(cut, 0);
  ASSERT_LT(cut, static_cast<long>(whole.size()));
  const Bytes damaged(whole.begin(), whole.begin() + cut);
  WriteInd(0, damaged);

  CIndSettings got;
  EXPECT_THROW(got.Load(0), CArchiveException);
  const CIndSettings fresh;
  const size_t first_missing = FieldIndex(c.first_missing);
  for (size_t i = 0; i < std::size(kFieldsInFileOrder); ++i) {
    const Field& f = kFieldsInFileOrder[i];
    if (i < first_missing)
      EXPECT_TRUE(f.same(got, stored)) << f.name << " was in the file";
    else
      EXPECT_TRUE(f.same(got, fresh)) << f.name << " was not in the file whole";
  }
  EXPECT_EQ(ReadBytes(Path("IND1.DDE_Ind")), damaged) << "loading changed the file";
}

// Offset 10 after a double cuts two bytes into its unit, and offset 6 does the same for the timed
// unit. The last case cuts two bytes into PlugInOptions, past the 9 bytes of the wedge template.
INSTANTIATE_TEST_SUITE_P(
    Cuts, DamagedIndSettings,
    ::testing::Values(
        CutCase{"InsideTheName", FileBytes().Str("Weighbridge north").bytes, 5, "Name"},
        CutCase{"WeightValueWithoutItsUnit", FileBytes().Dbl(120.5).bytes, 8, "OnThreshold"},
        CutCase{"InsideTheSecondWeightsUnit", FileBytes().Dbl(-3.25).bytes, 10, "OffThreshold"},
        CutCase{"PieceWeightWithoutItsUnit", FileBytes().Dbl(0.125).bytes, 8, "PieceWeight"},
        CutCase{"TimedCountWithoutItsUnit", FileBytes().Int(0x51525354).bytes, 4, "TimedInterval"},
        CutCase{"InsideTheTimedUnit", FileBytes().Int(0x51525354).bytes, 6, "TimedInterval"},
        CutCase{"RightAfterTheTimedInterval", FileBytes().Int(0x51525354).Int(1).bytes, 8,
                "CaptureStableStartRow"},
        CutCase{"BeforeTheLastField", FileBytes().Str("%W%0D%0A").bytes, 11, "PlugInOptions"}),
    [](const auto& info) { return std::string(info.param.name); });

// Written caps the entries at 40 after the claimed count, so the loader must reach the file's end
// within a second rather than loop or reserve by the count.
TEST_F(IndSettingsTest, AbsurdCountsOnAShortFileEndQuicklyWithTheArchiveError) {
  // Each list claims 2^31 - 1 entries; the file holds only a few dozen of them.
  for (int which = 0; which < 4; ++which) {
    IndLayout layout;
    if (which == 0) layout.shift_count = 0x7FFFFFFF;
    if (which == 1) layout.trigger_count = 0x7FFFFFFF;
    if (which == 2) layout.item_column_count = 0x7FFFFFFF;
    if (which == 3) layout.platform_pair_count = 0x7FFFFFFF;
    WriteInd(0, IndSettingsFile(DistinctSettings(), layout));
    CIndSettings got;
    auto start = std::chrono::steady_clock::now();
    if (which == 3) {
      // The platform count is no list: at most three pairs are read whatever it
      // claims, and the fields after them are read from what follows.
      try {
        got.Load(0);
      } catch (const CArchiveException&) {
      }
    } else {
      EXPECT_THROW(got.Load(0), CArchiveException) << which;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << which;
  }
}

TEST_F(IndSettingsTest, FolderOrPipeInPlaceOfTheFileRaisesTheArchiveErrorAtOnce) {
  // A folder and a FIFO stand where files 1 and 2 would be, and each Load must throw and leave the
  // defaults.
  std::filesystem::create_directory(Path("IND1.DDE_Ind"));
  ASSERT_EQ(::mkfifo(Path("IND2.DDE_Ind").c_str(), 0600), 0);  // no writer: an open would block
  for (int index : {0, 1}) {
    CIndSettings got;
    EXPECT_THROW(got.Load(index), CArchiveException) << index;
    EXPECT_EQ(got.Name, "(Untitled)");
  }
}

TEST_F(IndSettingsTest, SaveThatCannotCreateTheFileNamesItAndTheReason) {
  // A data folder that does not exist makes creating the file fail. The single box must carry the
  // full path, the system's reason, the Tarvex caption and the exclamation icon.
  DataFolder = (dir.folder() + "gone/").c_str();
  CIndSettings s;
  EXPECT_FALSE(s.Save(0));
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text,
            "Cannot save [" + dir.folder() + "gone/IND1.DDE_Ind]\r\nNo such file or directory");
  EXPECT_EQ(boxes.calls()[0].caption, "Tarvex");
  EXPECT_EQ(boxes.calls()[0].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
}

// A folder or a pipe under the name never holds up the save (a pipe without a
// reader would block an open for writing for good).
TEST_F(IndSettingsTest, SaveOverAFolderOrPipeDoesNotBlock) {
  std::filesystem::create_directory(Path("IND1.DDE_Ind"));
  ASSERT_EQ(::mkfifo(Path("IND2.DDE_Ind").c_str(), 0600), 0);
  for (int index : {0, 1}) {
    CIndSettings s;
    // Save runs on another thread, so a blocking open shows up as a timeout instead of hanging the
    // test.
    auto saved = std::async(std::launch::async, [&] { return s.Save(index); });
    if (saved.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
      // Let the blocked writer go before failing, or the test program hangs.
      int reader = ::open(Path("IND2.DDE_Ind").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      saved.wait();
      if (reader >= 0) ::close(reader);
      ADD_FAILURE() << "the save waited on what stands under IND" << index + 1;
      continue;
    }
    // Refusing the save is allowed, but then the last box must contain the file's name.
    if (!saved.get()) {
      ASSERT_FALSE(boxes.calls().empty());
      EXPECT_NE(std::string(boxes.calls().back().text).find(CIndSettings::FileName(index).c_str()),
                std::string::npos);
    }
  }
}

TEST_F(IndSettingsTest, SaveOnAFullDiskIsReportedAndKeepsTheOldFile) {
  const std::vector<unsigned char> old = {1, 2, 3, 4, 5, 6, 7, 8};
  WriteBytes(Path("IND1.DDE_Ind"), old);
  // A child process whose files may not grow past 64 bytes runs out of room
  // halfway through the record, as on a full disk.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    CIndSettings s;
    bool refused = !s.Save(0);
    // The child checks its own copy of the recorder and reports only through its exit status.
    auto calls = boxes.calls();
    bool told = calls.size() == 1 &&
                std::string(calls[0].text).find("IND1.DDE_Ind") != std::string::npos &&
                std::string(calls[0].text).find("File too large") != std::string::npos;
    // _exit leaves the child without running the exit handling it inherited from the test program.
    _exit(refused && told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported with its reason";
  // The old eight bytes must survive, and the folder must hold only that file, with no partial
  // file beside it.
  EXPECT_EQ(ReadBytes(Path("IND1.DDE_Ind")), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("")),
                          std::filesystem::directory_iterator{}),
            1)
      << "a partial file was left behind";
}

}  // namespace
