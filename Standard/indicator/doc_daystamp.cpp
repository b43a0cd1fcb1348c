// The day stamp: today's date at 00:00 as a day number, and whether it changed.
#include <chrono>
#include <cmath>
#include <ctime>

#include "indicator/tessmarkdoc.h"
#include "platform/core/clock.h"

double DayNumberOfDate(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                      std::chrono::day{static_cast<unsigned>(day)}};
  const sys_days epoch{std::chrono::year{1899} / December / 30};
  return static_cast<double>((date - epoch).count());
}

BOOL CTessmarkDoc::IsNewDay() {
  const std::time_t now = CurrentTime();
  std::tm local{};
  const bool ok = now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr;
  const double today =
      ok ? DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) : 0.0;
  // Half a second either way, as two date values of one day compare.
  if (ok && DayStampStatus == DayStampValid && std::fabs(today - DayStamp) < 1.0 / 172800.0) {
    return FALSE;
  }
  DayStamp = today;
  DayStampStatus = ok ? DayStampValid : DayStampInvalid;
  return TRUE;
}
