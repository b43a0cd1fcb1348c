// Sound options: voice radio buttons, ten triggers on tabs, the WAV file
// chosen and played, and the record written only on OK.
#include "dialogs/sounddlg.h"

#include <gtest/gtest.h>

#include <QFileDialog>

#include "dialog_driver.h"
#include "resources/dialog_templates.h"
#include "support/message_box_recorder.h"

namespace tarvex::test {
namespace {

// Comparing serialized bytes compares whole records, including all ten triggers, without checking
// fields one by one.
std::vector<unsigned char> BytesOf(CSoundSettings& s) {
  return StoredBytes([&](CArchive& ar) { s.Serialize(ar); });
}

TEST(SoundOptions, OpensWithTheRecordsVoiceAndItsFirstTrigger) {
  CSoundSettings settings;
  // Voice 2 checks the vocal-count button and VoiceStyle 1 checks male. Later, Voice 1 corresponds
  // to the vocal-weight button.
  settings.Voice = 2;
  settings.VoiceStyle = 1;
  // The trigger is reset to its defaults before its fields are set.
  settings.Triggers[0] = {};
  settings.Triggers[0].TriggerWeight = CWtVal(2.5, UnitKilogram);
  // Mode 1 is shown as "Weighing Up"; in the next test, Mode 2 is chosen as "Weighing Down".
  settings.Triggers[0].Mode = 1;
  settings.Triggers[0].WavFile = "/sounds/up.wav";
  CSoundDlg dialog(&settings);
  RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Sound Options");
    EXPECT_TRUE(Checked(box, IDC_SOUND_VOCAL_COUNT));
    EXPECT_FALSE(Checked(box, IDC_SOUND_NO_VOICE));
    EXPECT_TRUE(Checked(box, IDC_SOUND_MALE));
    EXPECT_FALSE(Checked(box, IDC_SOUND_FEMALE));
    EXPECT_TRUE(Enabled(box, IDC_SOUND_FEMALE));
    // Shown in its own unit, no conversion.
    EXPECT_EQ(Text(box, IDC_SOUND_WEIGHT), "2.5");
    EXPECT_EQ(Text(box, IDC_SOUND_UNIT), "KG");
    EXPECT_EQ(Text(box, IDC_SOUND_MODE), "Weighing Up");
    EXPECT_EQ(Text(box, IDC_SOUND_WAV), "/sounds/up.wav");
    // Effects off: the trigger controls wait.
    EXPECT_FALSE(Checked(box, IDC_SOUND_EFFECTS));
    for (UINT id : {IDC_SOUND_TABS, IDC_SOUND_WEIGHT, IDC_SOUND_UNIT, IDC_SOUND_MODE, IDC_SOUND_WAV,
                    IDC_SOUND_PLAY, IDC_SOUND_BROWSE})
      EXPECT_FALSE(Enabled(box, id)) << id;
    SaveDialogPicture(box, "dialog_sound_options.png");
    // Choosing no voice unchecks vocal count and disables the voice-style buttons.
    Click(box, IDC_SOUND_NO_VOICE);
    EXPECT_FALSE(Checked(box, IDC_SOUND_VOCAL_COUNT));
    EXPECT_FALSE(Enabled(box, IDC_SOUND_MALE));
    Click(box, IDCANCEL);
  });
  // Cancel leaves the record's voice as it was.
  EXPECT_EQ(settings.Voice, 2);
}

TEST(SoundOptions, TriggersKeptPerTabAndWrittenOnOkOnly) {
  CSoundSettings settings;
  const auto before = BytesOf(settings);
  {
    CSoundDlg dialog(&settings);
    RunDialog(dialog, [](QDialog* box) {
      Click(box, IDC_SOUND_EFFECTS);
      Type(box, IDC_SOUND_WEIGHT, "12.5");
      // Each tab keeps its own trigger. Tab 3 still shows its default 0, and going back to tab 0
      // shows the 12.5 typed there.
      SelectTab(box, IDC_SOUND_TABS, 3);
      EXPECT_EQ(Text(box, IDC_SOUND_WEIGHT), "0");
      SelectTab(box, IDC_SOUND_TABS, 0);
      EXPECT_EQ(Text(box, IDC_SOUND_WEIGHT), "12.5");
      Click(box, IDCANCEL);
    });
    // The edit on tab 0 was never written, because the dialog was cancelled.
    EXPECT_EQ(BytesOf(settings), before);
  }

  CSoundDlg dialog(&settings);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    Click(box, IDC_SOUND_VOCAL_WEIGHT);
    Click(box, IDC_SOUND_MALE);
    EXPECT_FALSE(Checked(box, IDC_SOUND_FEMALE));
    Click(box, IDC_SOUND_EFFECTS);
    SelectTab(box, IDC_SOUND_TABS, 9);
    // Only the leading number of "40 tons" is taken. The "t " entry selects metric tonnes.
    Type(box, IDC_SOUND_WEIGHT, "40 tons");
    ChooseText(box, IDC_SOUND_UNIT, "t ");
    ChooseText(box, IDC_SOUND_MODE, "Weighing Down");
    Type(box, IDC_SOUND_WAV, "/sounds/full.wav");
    SelectTab(box, IDC_SOUND_TABS, 1);
    // A non-number on tab 1 leaves that trigger at its defaults, as the expected record below
    // shows.
    Type(box, IDC_SOUND_WEIGHT, "abc");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  CSoundSettings expected;
  expected.Voice = 1;
  expected.VoiceStyle = 1;
  expected.SoundEffectsOn = 1;
  expected.Triggers[9].TriggerWeight = CWtVal(40.0, UnitMetricTonne);
  expected.Triggers[9].Mode = 2;
  expected.Triggers[9].WavFile = "/sounds/full.wav";
  // The expected record differs from the defaults only in the voice, the effects flag and trigger
  // 9. Trigger 0 shows no trace of the 12.5 from the cancelled dialog.
  EXPECT_EQ(BytesOf(settings), BytesOf(expected));
}

TEST(SoundOptions, BrowseTakesAnExistingWavAndPlayWithNothingSaysNothing) {
  TempDir dir;
  const std::string wav = (dir / "beep.WAV").string();
  // The file only has to exist under that name for the picker to select it.
  WriteBytes(wav, {'R', 'I', 'F', 'F'});
  MessageBoxRecorder boxes;
  CSoundSettings settings;
  settings.SoundEffectsOn = 1;
  CSoundDlg dialog(&settings);
  RunDialog(dialog, [&](QDialog* box) {
    // Play with an empty WAV edit must not put up a box, which the check at the end confirms.
    Click(box, IDC_SOUND_PLAY);  // empty WAV edit
    // The handler runs when the file picker opens. It checks the filter, then selects the file and
    // accepts as a user pressing Open would.
    OnNextDialog([&](QDialog* files) {
      auto* picker = qobject_cast<QFileDialog*>(files);
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->nameFilters().join(";").toStdString(), "WAV Files (*.WAV)");
      picker->selectFile(QString::fromStdString(wav));
      QMetaObject::invokeMethod(picker, "accept");
    });
    Click(box, IDC_SOUND_BROWSE);
    EXPECT_EQ(Text(box, IDC_SOUND_WAV), wav);
    Click(box, IDOK);
  });
  // The chosen path is stored in trigger 0, the tab that was showing.
  EXPECT_EQ(settings.Triggers[0].WavFile, wav.c_str());
  EXPECT_TRUE(boxes.calls().empty());
}

}  // namespace
}  // namespace tarvex::test
