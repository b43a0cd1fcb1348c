#include "indsettings.h"
#include "settings_file.h"

namespace {
constexpr int kSoundSchema = 1;
constexpr int kTriggerSchema = 1;
}  // namespace

void CSoundTrigger::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kTriggerSchema;
    TriggerWeight.Serialize(ar);
    ar.StoreWidened8(Mode);
    ar << WavFile;
  } else {
    int schema = 0;  // read and not used
    ar >> schema;
    TriggerWeight.Serialize(ar);
    Mode = ar.LoadNarrowed8();
    ar >> WavFile;
  }
}

void CSoundSettings::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kSoundSchema;
    ar.StoreWidened8(Voice);
    ar.StoreWidened8(VoiceStyle);
    ar << SoundEffectsOn;
    ar << kTriggerCount;
    for (CSoundTrigger& trigger : Triggers) trigger.Serialize(ar);
    return;
  }
  int schema = 0;  // read and not used
  ar >> schema;
  Voice = ar.LoadNarrowed8();
  VoiceStyle = ar.LoadNarrowed8();
  ar >> SoundEffectsOn;
  int count = 0;
  ar >> count;
  CSoundTrigger dropped;
  ReadCountedList(count, kTriggerCount,
                  [&](int i) { (i >= 0 ? Triggers[i] : dropped).Serialize(ar); });
}
