// The window title: the indicator's name and how it is reached.
#include "indicator/tessmarkdoc.h"

namespace {

// The modem lines that are up, each with its leading blank.
struct ModemLine {
  DWORD bit;
  const char* text;
};
constexpr ModemLine kModemLines[] = {
    {0x10, " CTS"}, {0x20, " DSR"}, {0x40, " RING"}, {0x80, " CD"}};

}  // namespace

char CTessmarkDoc::ParityLetter(int parity) {
  switch (parity) {
    case 0:
      return 'N';
    case 1:
      return 'O';
    case 2:
      return 'E';
    default:
      return 'X';
  }
}

void CTessmarkDoc::UpdateTitle() {
  CString title;
  switch (ConnType) {
    case ConnTcp:
      title.Format("%s  TCP/IP Address: %s Port: %d", Settings.Name.c_str(),
                   Settings.IPAddress.c_str(), Settings.TCPPort);
      break;
    case ConnFile:
      title.Format("%s  Watch File: %s", Settings.Name.c_str(), Settings.WatchFile.c_str());
      break;
    default: {
      DWORD status;
      {
        CriticalSectionLock lock(ModemLock);
        status = ModemStatus;
      }
      CString lines;
      for (const ModemLine& line : kModemLines) {
        if (status & line.bit) lines += line.text;
      }
      title.Format("%s  %s - %d,%c,%d,%g %s", Settings.Name.c_str(), Settings.Port.c_str(),
                   Settings.Baud, ParityLetter(Settings.Parity), Settings.DataBits,
                   Settings.StopBits / 10.0, lines.c_str());
      break;
    }
  }
  SetTitle(title);
}
