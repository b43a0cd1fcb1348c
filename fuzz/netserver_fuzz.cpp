// Client input of the network output server on arbitrary bytes: the line
// requests and the GET handling must end, keep the client's line bounded and
// never reach a file outside the web folder. No socket is open, so every
// answer fails quietly; what matters is the handling before it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "netserver/netserver.h"
#include "netserver/server_state.h"

namespace {

char WebFolder[] = "/tmp/tarvex-netserver-fuzz-XXXXXX";

void RemoveWebRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(WebFolder, ignored);
}

// A web folder with one file and a history to replace lines of, made once for the whole run.
void MakeWebRoot() {
  static bool made = false;
  if (made) return;
  made = true;
  char* folder = ::mkdtemp(WebFolder);
  if (!folder) std::abort();
  std::atexit(RemoveWebRoot);
  std::ofstream(std::string(folder) + "/index.html") << "<html>fuzz</html>";
  AddHistoryLine("  03/05/2017,14:05:09,  1234.5,1\r\n");
  AddHistoryLine("  03/05/2017,14:05:10,  1234.5,1\r\n");
  // No socket layer runs here, so the start fails after taking the web folder.
  ServerConfig config{nullptr, 0, 0, 1, folder};
  StartHttpServer(&config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeWebRoot();
  ClientInfo client{};
  client.Socket = INVALID_SOCKET;
  client.File = -1;
  ProcessClientInput(&client, reinterpret_cast<const char*>(data), static_cast<int>(size));
  if (client.Line.GetLength() > kMaxClientLine) std::abort();

  std::string request(reinterpret_cast<const char*>(data), size);
  HandleGetRequest(&client, request.c_str());
  // Every outcome closes the client, and with it any file it opened.
  if (client.File != -1) std::abort();
  return 0;
}
