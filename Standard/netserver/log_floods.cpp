// Log lines that a peer on the network could make come in floods: written one
// by one while they are few, summed up once a minute when they are many, so
// no storm of connections can fill a disk with the program's log.
#include <chrono>
#include <cstdio>

#include "server_state.h"

namespace {

using Clock = LogThrottle::Clock;

// A few come-and-go lines a second are written as they come; a refusal, a
// connection closed to make room for another address's, or a failed accept
// once a minute at most.
constexpr unsigned kConnectionBurst = 5;
constexpr auto kConnectionBurstWindow = std::chrono::seconds(1);
constexpr auto kMinute = std::chrono::milliseconds(kLogMinuteMs);

// When the running minute began, for a minute whose timer could not be armed.
Clock::time_point MinuteStart{};
bool MinuteRunning = false;

LogFlood Flood(unsigned burst, Clock::duration window) {
  return LogFlood{LogThrottle(LogThrottle::kEndedByCaller, burst, window), 0, 0};
}

}  // namespace

LogFlood ConnectionLines = Flood(kConnectionBurst, kConnectionBurstWindow);
LogFlood RefusalLines = Flood(1, kMinute);
LogFlood AcceptErrorLines = Flood(1, kMinute);
LogFlood EvictionLines = Flood(1, kMinute);

namespace {

LogFlood* const Floods[] = {&ConnectionLines, &RefusalLines, &AcceptErrorLines, &EvictionLines};

void RunMinute() {
  // Without a timer (a window with no event loop) the minute ends at the
  // first line after it.
  if (MinuteRunning && Clock::now() - MinuteStart >= kMinute) EndLogMinute();
  if (MinuteRunning) return;
  MinuteStart = Clock::now();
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
  unsigned long count = 0;
  return flood.lines.Note(Clock::now(), &count) ? TRUE : FALSE;
}

void ClientLogError(const char* text, int error_code) {
  // A peer that resets its connections makes one such line each, as often as
  // it connects: they share the allowance of its coming and going.
  if (LogLineAllowed(ConnectionLines)) ServerLogError(NotifyWnd, text, error_code);
}

void EndLogMinute() {
  const auto now = Clock::now();
  unsigned long held = 0;
  // A minute that held back only lines of clients leaving has no connection
  // to count: they were counted when they came.
  if (ConnectionLines.lines.EndPeriod(now, &held) && ConnectionLines.events > 0)
    ServerLog(NotifyWnd, "%d connections in the last minute", ConnectionLines.events);
  if (RefusalLines.lines.EndPeriod(now, &held))
    ServerLog(NotifyWnd,
              "%d connections refused in the last minute (at most %d clients at once, %d from "
              "one address)",
              RefusalLines.events, ClientCap, ClientsPerAddress());
  if (EvictionLines.lines.EndPeriod(now, &held))
    ServerLog(NotifyWnd,
              "%d connections closed in the last minute to make room for clients of other "
              "addresses",
              EvictionLines.events);
  if (AcceptErrorLines.lines.EndPeriod(now, &held)) {
    char what[64];
    std::snprintf(what, sizeof what, "accept() error, %d times in the last minute",
                  AcceptErrorLines.events);
    ServerLogError(NotifyWnd, what, AcceptErrorLines.error);
  }
  bool summing = false;
  for (LogFlood* flood : Floods) {
    flood->events = 0;
    summing = summing || flood->lines.Summing();
  }
  MinuteRunning = false;
  // A flood that goes on is summed up a minute more; a quiet minute ends it,
  // so the next client after it is written again.
  if (summing) RunMinute();
}

void EndLogFloods() {
  EndLogMinute();
  ConnectionLines = Flood(kConnectionBurst, kConnectionBurstWindow);
  RefusalLines = Flood(1, kMinute);
  AcceptErrorLines = Flood(1, kMinute);
  EvictionLines = Flood(1, kMinute);
  MinuteRunning = false;
}
