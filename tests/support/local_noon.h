// A day's noon in local time, for tests that move the program's clock across days
// without meeting a change of daylight-saving time.
#pragma once

#include <ctime>

namespace tarvex::test {

inline std::time_t LocalNoon(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace tarvex::test
