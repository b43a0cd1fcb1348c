// The ticket the end-to-end indicators print: between STX and ETX, lines
// "TICKET n" and "GROSS w", cut into the items Ticket and Gross.
#pragma once

#include <string>

#include "settings/devprofile.h"
#include "settings/indsettings.h"

namespace tarvex::test {

inline void TicketProfile(CDevProfile& profile) {
  profile.Items[0].Name = "Ticket";
  profile.Items[0].Flag = 101;
  profile.Items[0].Pos = 8;
  profile.Items[1].Name = "Gross";
  profile.Items[1].Flag = 102;
  profile.Items[1].Pos = 6;
  profile.PrintStart = "%02";
  profile.PrintEnd = "%03";
  profile.PrintTimeout = 2000;
  profile.Delimiters = "%0D%0A";
}

// The first indicator, whose tickets go to the text output `target`.
inline CIndSettings TextTicketIndicator(const std::string& target) {
  CIndSettings ind;
  ind.Name = "Scale 1";
  ind.DDETopic = "SCALE1";
  ind.PlugInName = "Text";
  ind.OutputTarget = target.c_str();
  ind.OutputFlags = 1;  // tickets
  return ind;
}

inline std::string Ticket(int number) {
  return "\x02TICKET " + std::to_string(number) + "\r\nGROSS 1200 kg\r\n\x03";
}

}  // namespace tarvex::test
