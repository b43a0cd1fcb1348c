// The virtual indicator: one-line requests of clients and their answers.
#include "../platform/net/winsock.h"
#include "server_state.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr int kAboutLineCount = 5;
const char* const AboutLines[kAboutLineCount] = {"\nSMA:1/1\r", "\nMFG:Halvorik Scale Mfg Co\r",
                                                 "\nMOD:Virtual SMA Indicator\r", "\nREV:1\r",
                                                 "\nEND:\r"};
constexpr const char* kDisplayAnswer = "\n    \r";
constexpr const char* kUnknownAnswer = "\n?\r";

void AnswerLine(ClientInfo* client) {
  switch (client->Line[0]) {
    case 'W':
    case 'w':
    case 'P':
    case 'p':
    case 'R':
    case 'r':
    case 'Z':
    case 'z':
      return;
    case 'D':
    case 'd':
      SendText(client, kDisplayAnswer);
      return;
    case 'A':
    case 'a':
      SendText(client, AboutLines[0]);
      AboutIndex = 1;
      return;
    case 'B':
    case 'b':
      if (AboutIndex < kAboutLineCount) {
        SendText(client, AboutLines[AboutIndex]);
        ++AboutIndex;
      } else {
        SendText(client, kUnknownAnswer);
      }
      return;
    case '!':
      ReplaceHistoryLine(client->Line);
      return;
    default:
      SendText(client, kUnknownAnswer);
      return;
  }
}

}  // namespace

void ProcessClientInput(ClientInfo* client, const char* bytes, int count) {
  CString& line = client->Line;
  for (int i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == kEsc) {
      line.Empty();
    } else if (c == '\r' || c == '\n' || c == '\0') {
      if (line.IsEmpty()) continue;
      AnswerLine(client);
      line.Empty();
    } else if (line.GetLength() < kMaxClientLine) {
      line += c;
    }
  }
}

void SendText(ClientInfo* client, const char* text) {
  // The answer goes with its terminating NUL, as the indicator's own do.
  int n = SendWhole(client, text, static_cast<int>(std::char_traits<char>::length(text)) + 1);
  if (n != SOCKET_ERROR) {
    client->BytesOut += static_cast<DWORD>(n);
  } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
    ClientLogError("send()@SendError()", WSAGetLastError());
  }
}
