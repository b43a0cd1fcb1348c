// Output plug-in host and weight output: the document's binding to its
// plug-in, the daily restart, and the stable and timed weights.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/doclist.h"
#include "app/logger.h"
#include "app/richctrl.h"
#include "app/tessmarkview.h"
#include "app/tessmarkview_ids.h"
#include "indicator/capdll.h"
#include "indicator/client_line.h"
#include "indicator/printparser_restart.h"
#include "indicator/tessmarkdoc.h"
#include "netserver/netserver.h"
#include "platform/core/clock.h"
#include "platform/core/text_append.h"
#include "platform/fs/copy_file.h"
#include "platform/module/plugin_note.h"
#include "platform/sync/handle.h"

namespace {

constexpr UINT kAttachPeriodMs = 1000;
constexpr UINT kDayCheckPeriodMs = 10000;
constexpr UINT kTitleRefreshMs = 4000;
// How soon a start whose library is busy tries again.
constexpr UINT kStartOutputRetryMs = 200;
// The shortest period a timer runs at, as the window system would apply it.
constexpr UINT kMinimumTimerMs = 10;
// The longest period a timer can be asked for.
constexpr UINT kLongestTimerMs = 0xFFFFFFFFu;

// "%Y_%m_%d" of a day number (days since 30 December 1899).
CString DayStampText(double day_stamp) {
  using namespace std::chrono;
  const sys_days epoch{year{1899} / December / 30};
  const year_month_day date{epoch + days{static_cast<long>(day_stamp)}};
  CString text;
  text.Format("%04d_%02u_%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
              static_cast<unsigned>(date.day()));
  return text;
}

// The four values of a weight output: the weight and its three platform
// weights, converted into the document's unit without rounding.
void WeightValues(const CWtVal& weight, const CWtVal* platforms, BYTE unit, double (&values)[4]) {
  values[0] = weight.GetRounded(unit, 0.0);
  for (int i = 0; i < 3; ++i) values[i + 1] = platforms[i].GetRounded(unit, 0.0);
}

// A plug-in's line for the indicator whose index is its instance number, in
// that indicator's window, time-stamped like the program's own lines. A line
// said while the indicator closes (its window is gone) goes to the program's
// log, and to standard error once that log is closed too.
void SayForPlugin(int instance, const char* text) {
  CTessmarkDoc* doc = FindDocByIndex(instance);
  auto* view = doc ? static_cast<CTessmarkView*>(doc->GetFirstView()) : nullptr;
  if (view == nullptr) {
    CString line;
    line.Format("Indicator %d: %s", instance + 1, text);
    if (theLogger != nullptr) {
      LogMessage(line);
    } else {
      std::fprintf(stderr, "Tarvex: %s\n", line.c_str());
    }
    return;
  }
  view->LogCtrl.AddLine(CString(text) + "\r\n", 1);
}

// A ticket that waited for a busy plug-in was refused: the restart sequence a
// refused ticket starts, for a document that still writes through the binding.
// None left means the documents let it go already, the restart asked for.
void RestartAfterWaitingTicket(CCapDll* binding) {
  for (DocListNode* node = DocListHead; node != nullptr; node = node->Next) {
    if (node->Doc->RestartAfterRefusedTicket(binding)) return;
  }
}

}  // namespace

UINT TimedCapturePeriod(int count, int unit) {
  std::uint64_t factor = 1000;  // seconds, also for a unit the setup never stores
  switch (unit) {
    case 0:
      factor = 1;
      break;
    case 2:
      factor = 60000;
      break;
    case 3:
      factor = 3600000;
      break;
    default:
      break;
  }
  // A corrupt field (a negative count, a period past what the timer holds)
  // must not make the timer fire a hundred times a second: the longest period.
  if (count < 0) return kLongestTimerMs;
  const std::uint64_t period = static_cast<std::uint64_t>(count) * factor;
  if (period > kLongestTimerMs) return kLongestTimerMs;
  // No period: the shortest one, never a timer that fires without pause.
  if (period == 0) return kMinimumTimerMs;
  return static_cast<UINT>(period);
}

bool CTessmarkDoc::RestartAfterRefusedTicket(const CCapDll* binding) {
  if (CapDll == nullptr || CapDll != binding) return false;
  LogMessage("There was an error in WritePrt.  Shutting down excel communication.");
  ReleaseOutput();
  // Closing every document (this one among them) waits in the message loop
  // until the caller's handling is done with it.
  PostIndicatorRestart(GetFirstView());
  return true;
}

void CTessmarkDoc::StartOutput() {
  if (Settings.OutputFlags == 0) return;
  const CString& target = Settings.OutputTarget;
  if (target.GetLength() > 0 && target[0] == '*') {
    SetViewTimer(TIMER_ATTACH_OUTPUT, kAttachPeriodMs);
  } else if (!Settings.PlugInName.IsEmpty()) {
    // A start while still bound lets the old binding go first, so no library
    // stays loaded without an owner.
    ReleaseOutput();
    SetPluginNoteHandler(&SayForPlugin);
    CCapDll* binding = new CCapDll(Settings.PlugInName, IndicatorIndex);
    if (binding->RunningCalls() > 0) {
      // Another indicator's call into the same library sits in a box whose loop
      // runs this start: the library takes one call at a time, so Init waits.
      // No document holds the binding, and the running call's own binding keeps
      // the library loaded: it goes at once, so that a box left open for hours
      // does not gather a binding at every try, all to be ended when it closes.
      delete binding;
      SetViewTimer(TIMER_START_OUTPUT, kStartOutputRetryMs);
      return;
    }
    binding->QueuedTicketFailed = &RestartAfterWaitingTicket;
    CapDll = binding;
    ++CapDll->RefCount;
    const int star = target.Find('*');
    if (star < 0) {
      OutputFile = target;
    } else {
      // A dated target: the day's own file, first copied from the template.
      const CString stem = target.Left(star);
      CString dated;
      dated.Format("%s_%s.xls", stem.c_str(), DayStampText(DayStamp).c_str());
      if (!PathFileExistsA(dated)) {
        CopyFileA(stem + ".xls", dated, TRUE);
        Sleep(100);
      }
      OutputFile = dated;
    }
    const int visible = (Settings.PlugInOptions & 1) ? 0 : 1;
    if (binding->Init(OutputFile, &Settings.Capture, visible) == 1) {
      // Refused: no output, no timers; the library goes again, without DeInit.
      // Init's own message box may have let another document share it, or
      // this one let it go already.
      if (CapDll == binding) {
        CapDll = nullptr;
        if (--binding->RefCount == 0) binding->Retire(false);
      }
      return;
    }
    SetViewTimer(TIMER_DAY_CHECK, kDayCheckPeriodMs);
    SetViewTimer(TIMER_TITLE_REFRESH, kTitleRefreshMs);
  }
  if (Settings.OutputFlags & CIndSettings::OutputTimed) {
    SetViewTimer(TIMER_TIMED_CAPTURE, TimedCapturePeriod(Settings.TimedCount, Settings.TimedUnit));
  }
}

void CTessmarkDoc::AttachSharedOutput() {
  const int n = std::atoi(Settings.OutputTarget.c_str() + 1);
  CTessmarkDoc* owner = FindDocByIndex(n - 1);
  if (owner == nullptr) return;
  CapDll = owner->CapDll;
  if (CapDll != nullptr) ++CapDll->RefCount;
}

void CTessmarkDoc::OnDayCheck() {
  // Run by the loop of a box the plug-in shows: the restart's Init for this
  // instance would replace the plug-in's record under the running call. The
  // day is looked at again by a check after that call has returned.
  if (CapDll != nullptr && CapDll->RunningCalls() > 0) return;
  if (!IsNewDay() || CapDll == nullptr) return;
  ReleaseOutput();
  KillViewTimer(TIMER_DAY_CHECK);
  PostToView(WM_COMMAND, ID_START_OUTPUT, 0);
}

void CTessmarkDoc::ReleaseOutput() {
  if (CapDll == nullptr) return;
  CCapDll* binding = CapDll;
  CapDll = nullptr;
  // DeInit and the unloading wait for a call into the library that is running.
  if (--binding->RefCount == 0) binding->Retire();
}

void CTessmarkDoc::LogStableWeight(CRichCtrl& log) {
  double values[4];
  WeightValues(StableWeight, StablePlatforms, WeightUnit, values);
  if (CapDll == nullptr || !(Settings.OutputFlags & CIndSettings::OutputStable)) return;
  CapDll->WriteDbl(values, 4, 1);
  CString line;
  line.Format("Stable Wt: %8g Platform 1: %8g 2: %8g 3: %8g\r\n", values[0], values[1], values[2],
              values[3]);
  log.AddLine(line, 0);
}

void CTessmarkDoc::LogTimedWeight(CRichCtrl& log) {
  double values[4];
  WeightValues(Weight, PlatformWeights, WeightUnit, values);
  if (Settings.ClientLineOn == 1 && (Settings.OutputFlags & CIndSettings::OutputTimed)) {
    const std::time_t now = CurrentTime();
    // Key values in the order of kClientLineKeys.
    CString keys[kClientLineKeyCount];
    keys[0] = CString(' ');
    keys[1] = LocalTimeText("%m/%d/%Y", now);
    keys[2] = LocalTimeText("%H:%M:%S", now);
    keys[3].Format("%8g", values[0]);
    keys[4] = Settings.ClientWindowText;
    keys[5] = Settings.PartNumberText;
    keys[6] = Settings.MaterialText;
    // Sent to every client of the output server and kept in its history.
    BroadcastLine(ExpandClientLine(Settings.ClientLineTemplate, keys), TRUE);
  }
  if (CapDll == nullptr || !(Settings.OutputFlags & CIndSettings::OutputTimed)) return;
  CapDll->WriteTimeDbl(values, 4, 1);
  CString line;
  line.Format("Timer Wt: %8g Platform 1: %8g 2: %8g 3: %8g\r\n", values[0], values[1], values[2],
              values[3]);
  log.AddLine(line, 0);
}
