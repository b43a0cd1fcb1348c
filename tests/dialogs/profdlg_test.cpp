// Device profiles: the working copies behind the tab controls, OK writing the
// file under the ID typed, Delete with its two refusals, and IDs that would
// name a file outside the profile folder.
#include "dialogs/profdlg.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cerrno>
#include <cstring>

#include "data_folder.h"
#include "dialog_driver.h"
#include "dialogs/inddialog.h"
#include "resources/dialog_templates.h"
#include "settings/settings_file.h"
#include "support/file_size_limit.h"
#include "support/message_box_recorder.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> BytesOf(CDevProfile& p) {
  return StoredBytes([&](CArchive& ar) { p.Serialize(ar); });
}

class ProfileDialog : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(data / "DevProfiles"); }
  fs::path FileOf(const char* id) { return data / "DevProfiles" / (std::string(id) + ".DDE_Prof"); }
  // A profile saved under `id` with a few fields away from the defaults.
  void SaveProfile(const char* id) {
    CDevProfile p;
    p.Id = id;
    p.StatusChar[1] = "B";
    p.Commands[4] = "%0AN%0D";
    p.Items[19].Name = "LAST";
    p.PlatformEnd[2] = 99;
    ASSERT_EQ(
        StoreSettingsFile(CDevProfile::FileName(id), [&](CArchive& ar) { p.Serialize(ar); }).step,
        SettingsFileResult::Done);
  }

  ScopedDataFolder data;
};

TEST_F(ProfileDialog, OkWithoutAChangeRewritesTheSameFile) {
  SaveProfile("SMA_DMD");
  const auto before = ReadBytes(FileOf("SMA_DMD"));
  CDevProfile profile;
  LoadSettingsFile(CDevProfile::FileName("SMA_DMD"), [&](CArchive& ar) { profile.Serialize(ar); });
  profile.Id = "SMA_DMD";
  CProfDlg dialog(&profile);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Indicator Profile");
    EXPECT_EQ(Text(box, IDC_PROF_ID), "SMA_DMD");
    EXPECT_EQ(Text(box, IDC_PROF_STATUS_CHR), "O");
    EXPECT_EQ(Text(box, IDC_PROF_COMMAND), "%0AZ%0D");
    SaveDialogPicture(box, "dialog_indicator_profile.png");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadBytes(FileOf("SMA_DMD")), before);
}

TEST_F(ProfileDialog, EditsBelongToTheEntryTheyWereTypedFor) {
  CDevProfile profile;
  profile.Id = "New";
  CProfDlg dialog(&profile);
  RunDialog(dialog, [](QDialog* box) {
    SelectTab(box, IDC_PROF_STATUS_TABS, 1);  // "BZ"
    Type(box, IDC_PROF_STATUS_POS, "9");
    Type(box, IDC_PROF_STATUS_CHR, "b");
    SelectTab(box, IDC_PROF_STATUS_TABS, 2);  // "MO"
    EXPECT_EQ(Text(box, IDC_PROF_STATUS_CHR), "M");
    SelectTab(box, IDC_PROF_STATUS_TABS, 1);
    EXPECT_EQ(Text(box, IDC_PROF_STATUS_POS), "9");
    EXPECT_EQ(Text(box, IDC_PROF_STATUS_CHR), "b");
    SelectTab(box, IDC_PROF_STATUS_TABS, 2);
    Type(box, IDC_PROF_STATUS_CHR, "m");        // saved though "MO" is still shown
    SelectTab(box, IDC_PROF_COMMAND_TABS, 14);  // "OP10"
    Type(box, IDC_PROF_COMMAND, "%0AX%0D");
    SelectTab(box, IDC_PROF_ITEM_TABS, 19);
    Type(box, IDC_PROF_ITEM_FIND, "NET");
    Type(box, IDC_PROF_ITEM_FLAG, "105");
    Type(box, IDC_PROF_INTERVAL, "70000");
    Type(box, IDC_PROF_MIN_LEN, "12ab");
    Type(box, IDC_PROF_MAX_LEN, "");
    Type(box, IDC_PROF_PLATFORM_END[1], "70000");
    Click(box, IDC_PROF_DP_OFFSET);
    // Without "On Demand" the enquiry waits, and is saved all the same.
    EXPECT_FALSE(Checked(box, IDC_PROF_ON_DEMAND));
    EXPECT_FALSE(Enabled(box, IDC_PROF_ENQUIRY));
    EXPECT_FALSE(Enabled(box, IDC_PROF_INTERVAL));
    Click(box, IDC_PROF_ON_DEMAND);
    EXPECT_TRUE(Enabled(box, IDC_PROF_ENQUIRY));
    Click(box, IDC_PROF_ON_DEMAND);
    Click(box, IDOK);
  });
  CDevProfile expected;
  expected.Id = "New";
  expected.StatusPos[1] = 9;
  expected.StatusChar[1] = "b";
  expected.StatusChar[2] = "m";
  expected.Commands[14] = "%0AX%0D";
  expected.Items[19].Tag = "NET";
  expected.Items[19].Flag = 105;
  expected.PollInterval = 4464;  // the low 16 bits of 70000
  expected.MinLen = 12;
  expected.MaxLen = 0;
  expected.PlatformEnd[1] = 70000;
  expected.DpOffset = 1;
  EXPECT_EQ(ReadBytes(FileOf("New")), BytesOf(expected));
  EXPECT_EQ(profile.Id, "New");
}

TEST_F(ProfileDialog, SavingUnderANewIdKeepsTheOldFileAndTheSetupShowsTheNewId) {
  SaveProfile("A");
  const auto a_before = ReadBytes(FileOf("A"));
  CAppConfig config;
  CIndDialog setup(config);
  RunDialog(setup, [](QDialog* box) {
    Type(box, IDC_IND_PROFILE, "A");
    OnNextDialog([](QDialog* profile) {
      EXPECT_EQ(Text(profile, IDC_PROF_ID), "A");
      EXPECT_EQ(Text(profile, IDC_PROF_STATUS_CHR), "O");
      SelectTab(profile, IDC_PROF_STATUS_TABS, 1);
      EXPECT_EQ(Text(profile, IDC_PROF_STATUS_CHR), "B");  // read from A's file
      Type(profile, IDC_PROF_ID, "B");
      Click(profile, IDOK);
    });
    Click(box, IDC_IND_EDIT_PROFILE);
    EXPECT_EQ(Text(box, IDC_IND_PROFILE), "B");
    EXPECT_EQ(Entries(box, IDC_IND_PROFILE), (std::vector<std::string>{"A", "B"}));
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(ReadBytes(FileOf("A")), a_before);
  EXPECT_EQ(ReadBytes(FileOf("B")), a_before);  // the same fields; the ID is not in the file
}

// A save that runs out of room (files may not grow past 64 bytes, as on a full
// disk) is said once, with the file and the reason; the old file stays.
TEST_F(ProfileDialog, AFailedSaveIsSaidInOneBoxWithTheReason) {
  SaveProfile("SMA_DMD");
  const auto before = ReadBytes(FileOf("SMA_DMD"));
  CDevProfile profile;
  profile.Id = "SMA_DMD";
  MessageBoxRecorder boxes;
  CProfDlg dialog(&profile);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    FileSizeLimit full(64);
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text.str(),
            "Cannot save [" + FileOf("SMA_DMD").string() + "]\r\n" + std::strerror(EFBIG));
  EXPECT_EQ(ReadBytes(FileOf("SMA_DMD")), before);
}

TEST_F(ProfileDialog, EditingAProfileWithoutAFileStartsFromTheDefaults) {
  CAppConfig config;
  CIndDialog setup(config);
  RunDialog(setup, [](QDialog* box) {
    Type(box, IDC_IND_PROFILE, "Fresh");
    OnNextDialog([](QDialog* profile) {
      EXPECT_EQ(Text(profile, IDC_PROF_ID), "Fresh");
      EXPECT_EQ(Text(profile, IDC_PROF_START_CHRS), "%0A");
      Click(profile, IDCANCEL);
    });
    Click(box, IDC_IND_EDIT_PROFILE);
    EXPECT_EQ(Entries(box, IDC_IND_PROFILE).size(), 0u);
    Click(box, IDCANCEL);
  });
  EXPECT_FALSE(fs::exists(FileOf("Fresh")));
}

// Without a profile folder: "Edit" starts from the defaults without a word and
// the list stays empty; OK cannot make the file, says why with the stop icon,
// and the dialog stays open for another ID or Cancel.
TEST_F(ProfileDialog, WithoutTheProfileFolderOkSaysWhyAndStaysOpen) {
  fs::remove_all(data / "DevProfiles");
  MessageBoxRecorder boxes;
  CAppConfig config;
  CIndDialog setup(config);
  RunDialog(setup, [&](QDialog* box) {
    EXPECT_TRUE(Entries(box, IDC_IND_PROFILE).empty());
    Type(box, IDC_IND_PROFILE, "Fresh");
    OnNextDialog([&](QDialog* profile) {
      EXPECT_TRUE(boxes.calls().empty()) << "a profile never saved is no error";
      EXPECT_EQ(Text(profile, IDC_PROF_START_CHRS), "%0A");
      Click(profile, IDOK);
      EXPECT_TRUE(profile->isVisible()) << "the dialog stays open";
      // Checked after Cancel: a failed check must not leave the dialog up.
      const auto calls = boxes.calls();
      Click(profile, IDCANCEL);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].Icon(), static_cast<UINT>(MB_ICONSTOP));
      EXPECT_NE(calls[0].text.Find(std::strerror(ENOENT)), -1) << calls[0].text;
      EXPECT_NE(calls[0].text.Find("Fresh.DDE_Prof"), -1) << calls[0].text;
    });
    Click(box, IDC_IND_EDIT_PROFILE);
    EXPECT_EQ(Text(box, IDC_IND_PROFILE), "Fresh");
    Click(box, IDCANCEL);
  });
  EXPECT_FALSE(fs::exists(data / "DevProfiles"));
}

TEST_F(ProfileDialog, DeleteIsRefusedAfterTheIdChangedAndAsksOtherwise) {
  SaveProfile("A");
  MessageBoxRecorder boxes(IDYES);
  CDevProfile profile;
  profile.Id = "A";
  CProfDlg dialog(&profile);
  INT_PTR result = RunDialog(dialog, [&](QDialog* box) {
    Type(box, IDC_PROF_ID, "A2");
    Click(box, IDC_PROF_DELETE);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].Icon(), static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_NE(boxes.calls()[0].text.Find("after changing the profile ID"), -1);
    EXPECT_TRUE(fs::exists(FileOf("A")));
    Type(box, IDC_PROF_ID, "A");
    Click(box, IDC_PROF_DELETE);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[1].text, "Are you sure you want to delete the profile: A?");
  EXPECT_FALSE(fs::exists(FileOf("A")));
  EXPECT_EQ(profile.Id, "");
}

TEST_F(ProfileDialog, DeletingAProfileNeverSavedSaysSoAndClosesWithAnEmptyId) {
  MessageBoxRecorder boxes(IDYES);
  CDevProfile profile;
  profile.Id = "Ghost";
  CProfDlg dialog(&profile);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) { Click(box, IDC_PROF_DELETE); });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[1].text.str(), "Cannot delete [" + FileOf("Ghost").string() + "]");
  EXPECT_EQ(profile.Id, "");
}

struct BadId {
  const char* name;
  const char* id;
};

class ProfileIdRefused : public ProfileDialog, public testing::WithParamInterface<BadId> {};

TEST_P(ProfileIdRefused, BeforeAnythingIsWrittenOrDeleted) {
  SaveProfile("Keep");
  const auto outside = data / "outside.DDE_Prof";
  WriteBytes(outside, {1, 2, 3});
  MessageBoxRecorder boxes(IDYES);
  CDevProfile profile;
  profile.Id = GetParam().id;
  CProfDlg dialog(&profile);
  INT_PTR result = RunDialog(dialog, [&](QDialog* box) {
    Click(box, IDOK);
    // Refused: the dialog is still up.
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_NE(boxes.calls()[0].text.Find("Invalid profile ID"), -1);
    Click(box, IDC_PROF_DELETE);
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_NE(boxes.calls()[1].text.Find("Invalid profile ID"), -1);
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(ReadBytes(outside), (std::vector<unsigned char>{1, 2, 3}));
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(data / "DevProfiles"))
    files.push_back(e.path().filename().string());
  EXPECT_EQ(files, (std::vector<std::string>{"Keep.DDE_Prof"}));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ProfileIdRefused,
                         testing::Values(BadId{"ParentFolder", "../outside"}, BadId{"Slash", "a/b"},
                                         BadId{"Backslash", "a\\b"}, BadId{"Empty", ""},
                                         BadId{"QuestionMark", "what?"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvex::test
