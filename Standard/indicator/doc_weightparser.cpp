// The fixed-format weight frame: its fields become the document's reading and
// its DDE items, the display line, the piece count, the motion sounds and
// speech, and the stable-weight capture.
#include <climits>
#include <cmath>
#include <cstring>

#include "app/speech.h"
#include "dialogs/sampledlg.h"
#include "indicator/tessmarkdoc.h"
#include "indicator/weightparser_fields.h"
#include "platform/core/stage_trace.h"
#include "platform/sound/sound.h"

namespace {

// The item table fixes each slot's class; a slot may still be empty (a
// document whose start did not create its items), and then only the item is skipped.
template <typename Item, typename V>
bool UpdateItem(CDDEItem* item, V value, HSZ topic) {
  return item && static_cast<Item*>(item)->Update(value, topic);
}

template <typename Item, typename V>
void SetItem(CDDEItem* item, V value, HSZ topic) {
  if (item) static_cast<Item*>(item)->Set(value, topic);
}

// v / c truncated toward zero; a quotient that no int holds (or NaN) is pinned
// to the nearest int, never left to overflow.
int PieceCountOf(double v, double c) {
  double q = std::trunc(v / c);
  if (std::isnan(q)) return 0;
  if (q >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (q <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(q);
}

// The four-state stable capture, on the stored weight: settle on the "Sample:"
// count of equal readings above the "On:" threshold, capture once, and wait for
// the weight to leave before the next capture. Flag 1 holds the count at 0.
void RunStableCapture(CTessmarkDoc& doc, int blocked) {
  const CWtVal& on = doc.Settings.OnThreshold;
  const CWtVal& weight = doc.Weight;
  const double threshold = ConvertWeight(on.Value, on.Unit, weight.Unit);
  if (doc.StableState == 0) {
    if (weight.Value > threshold) doc.StableState = 1;
    return;
  }
  if (weight.Value < threshold) {
    doc.StableState = 0;
    return;
  }
  if (doc.StableState == 1) {
    if (blocked) {
      doc.StableCount = 0;
    } else if (doc.StableCount == 0 || ConvertWeight(weight.Value, weight.Unit,
                                                     doc.StableRef.Unit) != doc.StableRef.Value) {
      // The reading that sets the reference counts as the first.
      doc.StableRef = weight;
      doc.StableCount = 1;
    } else if (++doc.StableCount >= doc.Settings.Sample) {
      doc.StableCount = 0;
      doc.StableState = 2;
      doc.StableWeight = weight;
      for (int p = 0; p < CTessmarkDoc::kPlatformCount; ++p) {
        doc.StablePlatforms[p] = doc.PlatformWeights[p];
      }
      if (doc.Settings.OutputFlags != 0) {
        doc.PostToView(WM_COMMAND, ID_STABLE_WEIGHT_CAPTURED, 0);
      }
    }
  } else if (doc.StableState == 2) {
    const CWtVal released = doc.StableWeight - on;
    if (weight.Value < ConvertWeight(released.Value, released.Unit, weight.Unit)) {
      doc.StableState = 3;
    }
  }
}

}  // namespace

void CTessmarkDoc::OnDataFrame(UINT length) {
  stage_trace::Stamp(stage_trace::Parsing, static_cast<std::uint32_t>(IndicatorIndex));
  // The message's own frame, also when it is too long to parse: the next
  // message's frame lies behind it.
  if (!TakeHandedFrame(WM_COMM_FRAME, static_cast<int>(length))) return;
  // The frame, its NUL and the byte after; longer frames are dropped.
  if (length >= static_cast<UINT>(kWeightFrameWorkSize)) return;
  BYTE work[kWeightFrameWorkSize];
  {
    CriticalSectionLock lock(FrameLock);
    std::memcpy(work, FrameBuffer, length + 1);
  }
  // length counts the NUL: the frame's own bytes are one fewer.
  WeightFrameFields fields;
  ReadWeightFrame(work, length > 0 ? static_cast<int>(length) - 1 : 0, ProfileBlock, fields);
  const int s = fields.Shift;
  bool display_changed = false;

  // Status flags; the status index names the first set flag.
  int status = 0;
  for (int i = 0; i < DevProfileBlock::kStatusCount; ++i) {
    UpdateItem<CDDEItemBool>(Items[ItemOC + i], fields.Flags[i], TopicHsz);
    if (status == 0 && fields.Flags[i]) status = i + 1;
  }
  if (status != StatusIndex) {
    StatusIndex = status;
    SetItem<CDDEItemStr>(Items[ItemSTAT], StatusTexts[status], TopicHsz);
    display_changed = true;
  }

  // Unit and mode: a frame without their letter keeps the last ones.
  if (fields.Unit >= 0) {
    UnitIndex = fields.Unit;
    if (UpdateItem<CDDEItemShort>(Items[ItemUNITS], static_cast<SHORT>(UnitIndex), TopicHsz)) {
      display_changed = true;
    }
  }
  if (fields.Mode >= 0) {
    ModeIndex = fields.Mode;
    if (UpdateItem<CDDEItemShort>(Items[ItemMODE], static_cast<SHORT>(ModeIndex), TopicHsz)) {
      display_changed = true;
    }
  }
  // UNITS always holds UnitIndex: both change together above.
  const BYTE unit = static_cast<BYTE>(UnitIndex);

  std::memcpy(WeightText, fields.WeightText, sizeof WeightText);
  const int n = fields.WeightLen;

  for (int p = 0; p < kPlatformCount; ++p) {
    if (!fields.PlatformUsed[p]) continue;
    std::memcpy(PlatformTexts[p], fields.PlatformTexts[p], sizeof PlatformTexts[p]);
    const double v = ReadWeightNumber(PlatformTexts[p]);
    UpdateItem<CDDEItemDbl>(Items[ItemWT1 + p], v, TopicHsz);
    PlatformWeights[p] = CWtVal(v, unit);
  }

  // The weight; the same mass in another unit is no change.
  const double v = ReadWeightNumber(WeightText);
  if (v != ConvertWeight(Weight.Value, Weight.Unit, unit)) {
    Weight = CWtVal(v, unit);
    display_changed = true;
    SetItem<CDDEItemDbl>(Items[ItemWT], v, TopicHsz);
    if (Settings.CountingOn) {
      // An open counting-sample dialog weighs its sample with the live weight.
      if (SampleDlg) SampleDlg->CurrentWeight = Weight;
      if (Settings.PieceWeight.Value != 0.0) {
        const double c = ConvertWeight(Settings.PieceWeight.Value, Settings.PieceWeight.Unit, unit);
        PieceCount = c == 0.0 ? 0 : PieceCountOf(v, c);
        UpdateItem<CDDEItemInt>(Items[ItemCNT], PieceCount, TopicHsz);
      }
    }
  }

  // Motion edge: the alert when it begins, trigger sound and speech when it ends.
  const int moving = fields.Flags[2];
  if (moving && !InMotion) {
    InMotion = 1;
    if (SpeakingNumber) SpeakAlert();
  } else if (!moving && InMotion) {
    InMotion = 0;
    const CSoundSettings& sound = Settings.Sound;
    if (sound.SoundEffectsOn) {
      // The highest-numbered stable trigger below the weight plays, no other.
      for (int t = CSoundSettings::kTriggerCount - 1; t >= 0; --t) {
        const CSoundTrigger& trigger = sound.Triggers[t];
        if (trigger.Mode != 0 || trigger.TriggerWeight.Value == 0.0) continue;
        if (ConvertWeight(trigger.TriggerWeight.Value, trigger.TriggerWeight.Unit, unit) < v) {
          sndPlaySoundA(trigger.WavFile, SND_ASYNC);
          break;
        }
      }
    }
    if (sound.Voice != 0) {
      SpeakNumber(sound.VoiceStyle == 1 ? 'M' : 'F', sound.Voice == 2 ? PieceCount : v);
    }
  }

  if (display_changed) {
    BuildDisplayLine(DisplayLine, WeightText, n, UnitIndex, ModeIndex, StatusIndex, s);
    SetItem<CDDEItemStr>(Items[ItemSTR], static_cast<const char*>(DisplayLine), TopicHsz);
    UpdateAllViews(nullptr, 0);
  }

  RunStableCapture(*this, fields.Flags[0]);
}
