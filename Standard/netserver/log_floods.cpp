// Log lines that a peer on the network could make come in floods: written one
// by one while they are few, summed up once a minute when they are many, so
// no storm of connections can fill a disk with the program's log.
#include <cstdio>

#include "../platform/sync/handle.h"
#include "server_state.h"

namespace {

// A few come-and-go lines a second are written as they come.
constexpr int kConnectionBurst = 5;
constexpr DWORD kConnectionBurstMs = 1000;

// When the running minute began, for a minute whose timer could not be armed.
DWORD MinuteStart = 0;
bool MinuteRunning = false;

}  // namespace

LogFlood ConnectionLines{kConnectionBurst, kConnectionBurstMs, 0, 0, 0, false, 0};
// A refusal or a failed accept is written once a minute at most.
LogFlood RefusalLines{1, kLogMinuteMs, 0, 0, 0, false, 0};
LogFlood AcceptErrorLines{1, kLogMinuteMs, 0, 0, 0, false, 0};

namespace {

LogFlood* const Floods[] = {&ConnectionLines, &RefusalLines, &AcceptErrorLines};

void RunMinute() {
  // Without a timer (a window with no event loop) the minute ends at the
  // first line after it.
  if (MinuteRunning && GetTickCount() - MinuteStart >= kLogMinuteMs) EndLogMinute();
  if (MinuteRunning) return;
  MinuteStart = GetTickCount();
  MinuteRunning = true;
  StartLogMinute();
}

}  // namespace

void CountLogEvent(LogFlood& flood) {
  RunMinute();
  ++flood.events;
}

BOOL LogLineAllowed(LogFlood& flood) {
  RunMinute();
  if (flood.summing) return FALSE;
  const DWORD now = GetTickCount();
  if (flood.lines == 0 || now - flood.burst_start >= flood.burst_ms) {
    flood.burst_start = now;
    flood.lines = 0;
  }
  if (flood.lines < flood.burst) {
    ++flood.lines;
    return TRUE;
  }
  flood.summing = true;
  return FALSE;
}

void EndLogMinute() {
  // A minute that held back only lines of clients leaving has no connection
  // to count: they were counted when they came.
  if (ConnectionLines.summing && ConnectionLines.events > 0)
    ServerLog(NotifyWnd, "%d connections in the last minute", ConnectionLines.events);
  if (RefusalLines.summing)
    ServerLog(NotifyWnd, "%d connections refused in the last minute (at most %d clients at once)",
              RefusalLines.events, kMaxClients);
  if (AcceptErrorLines.summing) {
    char what[64];
    std::snprintf(what, sizeof what, "accept() error, %d times in the last minute",
                  AcceptErrorLines.events);
    ServerLogError(NotifyWnd, what, AcceptErrorLines.error);
  }
  for (LogFlood* flood : Floods) {
    flood->events = 0;
    flood->summing = false;
  }
  MinuteRunning = false;
}

void EndLogFloods() {
  EndLogMinute();
  for (LogFlood* flood : Floods) flood->lines = 0;
}
