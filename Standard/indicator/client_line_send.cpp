#include "indicator/client_line.h"

// The network output server takes the line here once it is part of the program.
void SendClientLine(const CString& line) {
  (void)line;
}
