// The indicator window's Settings menu: "Count..." runs the sample box on the
// document's own counting values, "Sound Options..." the sound box, and only
// the latter's OK writes the settings file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/tessmark_app.h"
#include "dialog_driver.h"
#include "indicator/tessmarkdoc.h"
#include "resources/dialog_templates.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

constexpr UINT ID_SETTINGS_COUNT = 32793;
constexpr UINT ID_SETTINGS_SOUND = 32794;

class SettingsMenu : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = DataFolder;
    DataFolder = data_.folder().c_str();
    doc.IndicatorIndex = 2;
    doc.WeightUnit = UnitKilogram;
    doc.Weight = CWtVal(12.0, UnitKilogram);
    doc.Settings.CountingOn = 1;
    doc.Settings.SampleSize = 40;
    doc.Settings.PieceWeight = CWtVal(0.25, UnitKilogram);
  }
  void TearDown() override { DataFolder = saved_; }
  bool Saved() const {
    return std::filesystem::exists(std::string(CIndSettings::FileName(2).c_str()));
  }

  TempDir data_;
  CString saved_;
  CTessmarkDoc doc;
};

TEST_F(SettingsMenu, CountTakesTheNewSampleIntoTheDocumentOnly) {
  bool ran = false;
  OnNextDialog([&](QDialog* box) {
    ran = true;
    EXPECT_EQ(Text(box, IDC_SAMPLE_SIZE), "40");
    EXPECT_EQ(Text(box, IDC_SAMPLE_PIECE_WEIGHT), "0.25");
    EXPECT_EQ(Text(box, IDC_SAMPLE_UNIT), "KG");
    EXPECT_NE(doc.SampleDlg, nullptr) << "the parser can reach it while it runs";
    Type(box, IDC_SAMPLE_SIZE, "10");
    Type(box, IDC_SAMPLE_PIECE_WEIGHT, "0.5");
    Click(box, IDOK);
  });
  ASSERT_TRUE(doc.OnCmdMsg(ID_SETTINGS_COUNT));
  ASSERT_TRUE(ran);
  EXPECT_EQ(doc.SampleDlg, nullptr);
  EXPECT_EQ(doc.Settings.SampleSize, 10);
  EXPECT_EQ(doc.Settings.PieceWeight.Value, 0.5);
  EXPECT_EQ(doc.Weight.Value, 0.0);
  EXPECT_EQ(doc.Weight.Unit, UnitPound);
  EXPECT_FALSE(Saved()) << "nothing written until the sound options are confirmed";

  // Cancelled: nothing changes.
  OnNextDialog([](QDialog* box) {
    Type(box, IDC_SAMPLE_SIZE, "99");
    Click(box, IDCANCEL);
  });
  doc.OnCmdMsg(ID_SETTINGS_COUNT);
  EXPECT_EQ(doc.Settings.SampleSize, 10);
}

TEST_F(SettingsMenu, CountDoesNothingWithCountingOff) {
  doc.Settings.CountingOn = 0;
  ASSERT_TRUE(doc.OnCmdMsg(ID_SETTINGS_COUNT));  // no dialog: it would wait here
  EXPECT_EQ(doc.Weight.Value, 12.0);
}

TEST_F(SettingsMenu, SoundOptionsOkSavesTheWholeRecord) {
  doc.Settings.SampleSize = 7;  // as left by "Count..."
  OnNextDialog([](QDialog* box) { Click(box, IDCANCEL); });
  doc.OnCmdMsg(ID_SETTINGS_SOUND);
  EXPECT_FALSE(Saved());

  OnNextDialog([](QDialog* box) {
    Click(box, IDC_SOUND_VOCAL_COUNT);
    Click(box, IDOK);
  });
  doc.OnCmdMsg(ID_SETTINGS_SOUND);
  ASSERT_TRUE(Saved());
  CIndSettings stored;
  stored.Load(2);
  EXPECT_EQ(stored.Sound.Voice, 2);
  EXPECT_EQ(stored.SampleSize, 7);
}

}  // namespace
}  // namespace tarvex::test
