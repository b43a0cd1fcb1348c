// "Sound Options": whether and in which voice an indicator's weight or count is
// spoken, and its ten sound-effect triggers.
#pragma once

#include "platform/window/dialog.h"
#include "settings/indsettings.h"

class CSoundDlg : public CDialog {
 public:
  // `settings` is not owned; it is written only when the dialog ends with OK.
  explicit CSoundDlg(CSoundSettings* settings, CWnd* parent = nullptr);
  ~CSoundDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNotify(UINT id, UINT code) override;

  void OnNoVoice();
  void OnVocalWeight();
  void OnVocalCount();
  void OnFemaleVoice();
  void OnMaleVoice();
  void OnEnableEffects();
  void OnSelchangeTrigger();
  void OnBrowseWav();
  void OnPlay();

  void StoreTrigger();
  void LoadTrigger();
  void UpdateVoiceControls();
  void UpdateEffectControls();

  BYTE VoiceOutput = 0;
  BYTE Voice = 0;
  int EffectsOn = 0;
  CSoundTrigger Triggers[CSoundSettings::kTriggerCount];
  int CurrentTrigger = 0;

  CButton NoVoice;
  CButton VocalWeight;
  CButton VocalCount;
  CButton FemaleVoice;
  CButton MaleVoice;
  CButton Effects;
  CTabCtrl TriggerTabs;
  CEdit WeightEdit;
  CComboBox UnitList;
  CComboBox ModeList;
  CEdit WavEdit;
  CButton BrowseButton;
  CButton PlayButton;

 private:
  CSoundSettings* settings_;
};
