#include "sounddlg.h"

#include "field_exchange.h"
#include "platform/sound/sound.h"
#include "resources/dialog_templates.h"

namespace {

constexpr DlgMessage<CSoundDlg> kMessageMap[] = {
    {IDC_SOUND_NO_VOICE, BN_CLICKED, &CSoundDlg::OnNoVoice},
    {IDC_SOUND_VOCAL_WEIGHT, BN_CLICKED, &CSoundDlg::OnVocalWeight},
    {IDC_SOUND_VOCAL_COUNT, BN_CLICKED, &CSoundDlg::OnVocalCount},
    {IDC_SOUND_FEMALE, BN_CLICKED, &CSoundDlg::OnFemaleVoice},
    {IDC_SOUND_MALE, BN_CLICKED, &CSoundDlg::OnMaleVoice},
    {IDC_SOUND_EFFECTS, BN_CLICKED, &CSoundDlg::OnEnableEffects},
    {IDC_SOUND_TABS, TCN_SELCHANGE, &CSoundDlg::OnSelchangeTrigger},
    {IDC_SOUND_BROWSE, BN_CLICKED, &CSoundDlg::OnBrowseWav},
    {IDC_SOUND_PLAY, BN_CLICKED, &CSoundDlg::OnPlay},
};

constexpr const char* kModes[] = {"Stable Wt. Above Trigger", "Weighing Up", "Weighing Down"};

}  // namespace

CSoundDlg::CSoundDlg(CSoundSettings* settings, CWnd* parent)
    : CDialog(SoundOptionsTemplate, parent), settings_(settings) {
  VoiceOutput = settings->Voice;
  Voice = settings->VoiceStyle;
  EffectsOn = settings->SoundEffectsOn;
  for (int i = 0; i < CSoundSettings::kTriggerCount; ++i) Triggers[i] = settings->Triggers[i];
}

CSoundDlg::~CSoundDlg() = default;

void CSoundDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_SOUND_NO_VOICE, NoVoice);
  DDX_Control(dx, IDC_SOUND_VOCAL_WEIGHT, VocalWeight);
  DDX_Control(dx, IDC_SOUND_VOCAL_COUNT, VocalCount);
  DDX_Control(dx, IDC_SOUND_FEMALE, FemaleVoice);
  DDX_Control(dx, IDC_SOUND_MALE, MaleVoice);
  DDX_Control(dx, IDC_SOUND_EFFECTS, Effects);
  DDX_Control(dx, IDC_SOUND_TABS, TriggerTabs);
  DDX_Control(dx, IDC_SOUND_WEIGHT, WeightEdit);
  DDX_Control(dx, IDC_SOUND_UNIT, UnitList);
  DDX_Control(dx, IDC_SOUND_MODE, ModeList);
  DDX_Control(dx, IDC_SOUND_WAV, WavEdit);
  DDX_Control(dx, IDC_SOUND_BROWSE, BrowseButton);
  DDX_Control(dx, IDC_SOUND_PLAY, PlayButton);
}

void CSoundDlg::OnNotify(UINT id, UINT code) {
  if (!DispatchDlgMessage(kMessageMap, this, id, code)) CDialog::OnNotify(id, code);
}

BOOL CSoundDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  VocalWeight.SetCheck(VoiceOutput == 1 ? BST_CHECKED : BST_UNCHECKED);
  VocalCount.SetCheck(VoiceOutput == 2 ? BST_CHECKED : BST_UNCHECKED);
  NoVoice.SetCheck(VoiceOutput != 1 && VoiceOutput != 2 ? BST_CHECKED : BST_UNCHECKED);
  MaleVoice.SetCheck(Voice == 1 ? BST_CHECKED : BST_UNCHECKED);
  FemaleVoice.SetCheck(Voice != 1 ? BST_CHECKED : BST_UNCHECKED);
  Effects.SetCheck(EffectsOn ? BST_CHECKED : BST_UNCHECKED);

  TriggerTabs.SetMinTabWidth(4 * AverageCharWidth());
  TriggerTabs.DeleteAllItems();
  for (int i = 0; i < CSoundSettings::kTriggerCount; ++i) {
    CString label;
    label.Format("%d", i + 1);
    TriggerTabs.InsertItem(i, label);
  }
  for (const char* mode : kModes) ModeList.AddString(mode);
  ModeList.SetCurSel(0);
  for (const char* label : UnitLabels) UnitList.AddString(label);
  UnitList.SetCurSel(0);

  LoadTrigger();
  UpdateVoiceControls();
  UpdateEffectControls();
  return TRUE;
}

void CSoundDlg::LoadTrigger() {
  CSoundTrigger& t = Triggers[CurrentTrigger];
  CDataExchange dx(this, FALSE);
  ModeList.SetCurSel(t.Mode);
  DDX_Text(&dx, IDC_SOUND_WAV, t.WavFile);
  DDX_LeadingDouble(&dx, IDC_SOUND_WEIGHT, t.TriggerWeight.Value);
  UnitList.SetCurSel(t.TriggerWeight.Unit);
}

void CSoundDlg::StoreTrigger() {
  CSoundTrigger& t = Triggers[CurrentTrigger];
  CDataExchange dx(this, TRUE);
  // A mode or unit the list could not show stays as it was.
  if (int mode = ModeList.GetCurSel(); mode != CB_ERR) t.Mode = static_cast<BYTE>(mode);
  DDX_Text(&dx, IDC_SOUND_WAV, t.WavFile);
  DDX_LeadingDouble(&dx, IDC_SOUND_WEIGHT, t.TriggerWeight.Value);
  if (int unit = UnitList.GetCurSel(); unit != CB_ERR)
    t.TriggerWeight.Unit = static_cast<BYTE>(unit);
}

void CSoundDlg::UpdateVoiceControls() {
  FemaleVoice.EnableWindow(VoiceOutput != 0);
  MaleVoice.EnableWindow(VoiceOutput != 0);
}

void CSoundDlg::UpdateEffectControls() {
  const BOOL on = EffectsOn != 0;
  WeightEdit.EnableWindow(on);
  UnitList.EnableWindow(on);
  WavEdit.EnableWindow(on);
  ModeList.EnableWindow(on);
  TriggerTabs.EnableWindow(on);
  PlayButton.EnableWindow(on);
  BrowseButton.EnableWindow(on);
}

void CSoundDlg::OnNoVoice() {
  VocalWeight.SetCheck(BST_UNCHECKED);
  VocalCount.SetCheck(BST_UNCHECKED);
  VoiceOutput = 0;
  UpdateVoiceControls();
}

void CSoundDlg::OnVocalWeight() {
  NoVoice.SetCheck(BST_UNCHECKED);
  VocalCount.SetCheck(BST_UNCHECKED);
  VoiceOutput = 1;
  UpdateVoiceControls();
}

void CSoundDlg::OnVocalCount() {
  NoVoice.SetCheck(BST_UNCHECKED);
  VocalWeight.SetCheck(BST_UNCHECKED);
  VoiceOutput = 2;
  UpdateVoiceControls();
}

void CSoundDlg::OnFemaleVoice() {
  MaleVoice.SetCheck(BST_UNCHECKED);
  Voice = 0;
}

void CSoundDlg::OnMaleVoice() {
  FemaleVoice.SetCheck(BST_UNCHECKED);
  Voice = 1;
}

void CSoundDlg::OnEnableEffects() {
  EffectsOn = Effects.GetCheck() == BST_CHECKED ? 1 : 0;
  UpdateEffectControls();
}

void CSoundDlg::OnSelchangeTrigger() {
  StoreTrigger();
  CurrentTrigger = TriggerTabs.GetCurSel();
  LoadTrigger();
}

void CSoundDlg::OnBrowseWav() {
  CFileDialog dialog(TRUE, "WAV", WavEdit.GetWindowText(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     "WAV Files (*.WAV)|*.WAV||");
  if (dialog.DoModal() == IDOK) WavEdit.SetWindowText(dialog.GetPathName());
}

void CSoundDlg::OnPlay() {
  const CString file = WavEdit.GetWindowText();
  // Nothing to play is no sound and no message.
  if (!file.IsEmpty()) sndPlaySound(file, SND_ASYNC | SND_NODEFAULT);
}

void CSoundDlg::OnOK() {
  StoreTrigger();
  settings_->Voice = VoiceOutput;
  settings_->VoiceStyle = Voice;
  settings_->SoundEffectsOn = EffectsOn;
  for (int i = 0; i < CSoundSettings::kTriggerCount; ++i) {
    settings_->Triggers[i].TriggerWeight = Triggers[i].TriggerWeight;
    settings_->Triggers[i].Mode = Triggers[i].Mode;
    settings_->Triggers[i].WavFile = Triggers[i].WavFile;
  }
  EndDialog(IDOK);
}
