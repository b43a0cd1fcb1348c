// tarvex-dde: reads items of a running program's DDE service from a terminal
// or a script, through the same DDE calls that program serves them with.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dde/ddeml.h"

namespace {

constexpr DWORD kTimeoutMs = 5000;
constexpr int kExitRefused = 1;
constexpr int kExitNoServer = 2;
constexpr int kExitUsage = 64;

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: tarvex-dde [--service NAME] request TOPIC ITEM [--xltable]\n"
               "       tarvex-dde [--service NAME] advise TOPIC ITEM [ITEM...] [--count N] "
               "[--xltable]\n"
               "       tarvex-dde [--service NAME] execute TOPIC TEXT\n"
               "The service is \"TARVEX\" unless named. Values print as text, or with\n"
               "--xltable as the XlTable block's bytes in hex; advise prints ITEM<TAB>value\n"
               "per update until N updates or the server goes.\n"
               "Exit status: 0 done, 1 refused by the server, 2 no program serves the service.\n");
}

struct Options {
  std::string service = "TARVEX";
  std::string command;
  std::string topic;
  std::vector<std::string> args;
  bool xltable = false;
  long count = 0;  // 0: no limit
};

bool Parse(int argc, char** argv, Options& o) {
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--service" && i + 1 < argc) {
      o.service = argv[++i];
    } else if (a == "--xltable") {
      o.xltable = true;
    } else if (a == "--count" && i + 1 < argc) {
      char* end = nullptr;
      o.count = std::strtol(argv[++i], &end, 10);
      if (*end || o.count <= 0) return false;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() < 3) return false;
  o.command = plain[0];
  o.topic = plain[1];
  o.args.assign(plain.begin() + 2, plain.end());
  if (o.command == "request" || o.command == "execute") return o.args.size() == 1;
  return o.command == "advise";
}

// The text form without its NUL, or the block's bytes as hex.
std::string Show(HDDEDATA data, bool hex) {
  std::vector<BYTE> bytes;
  DdeCopyData(data, bytes);
  std::string out;
  if (!hex) {
    for (BYTE b : bytes) {
      if (b == 0) break;
      out += static_cast<char>(b);
    }
    return out;
  }
  char two[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, i ? " %02x" : "%02x", bytes[i]);
    out += two;
  }
  return out;
}

struct Session {
  Options options;
  DWORD inst = 0;
  UINT format = CF_TEXT;
  long updates = 0;
  bool server_left = false;
};
Session* session = nullptr;

HDDEDATA Callback(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_DISCONNECT) {
    session->server_left = true;
  } else if (type == XTYP_ADVDATA) {
    char name[256] = {};
    DdeQueryStringA(session->inst, item, name, sizeof name, CP_WINANSI);
    const std::string line = std::string(name) + "\t" + Show(data, session->options.xltable) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    ++session->updates;
    return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
  }
  return nullptr;
}

int NoServer(const Options& o) {
  std::fprintf(stderr, "tarvex-dde: no program serves the DDE service \"%s\"\n", o.service.c_str());
  return kExitNoServer;
}

// After a failed transaction: refused, or the server is gone.
int Failed(const Session& s, const std::string& what) {
  const UINT error = DdeGetLastError(s.inst);
  if (error == DMLERR_NOTPROCESSED) {
    std::fprintf(stderr, "tarvex-dde: \"%s\" refused %s on topic \"%s\"\n",
                 s.options.service.c_str(), what.c_str(), s.options.topic.c_str());
    return kExitRefused;
  }
  if (error != DMLERR_SERVER_DIED) {
    std::fprintf(stderr, "tarvex-dde: \"%s\" did not answer %s in time (DDE error 0x%04X)\n",
                 s.options.service.c_str(), what.c_str(), error);
  }
  return NoServer(s.options);
}

int Request(Session& s, HCONV conv) {
  HSZ item = DdeCreateStringHandleA(s.inst, s.options.args[0].c_str(), CP_WINANSI);
  HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv, item, s.format, XTYP_REQUEST, kTimeoutMs, nullptr);
  if (!data) return Failed(s, "the request for item \"" + s.options.args[0] + "\"");
  std::printf("%s\n", Show(data, s.options.xltable).c_str());
  DdeFreeDataHandle(data);
  return 0;
}

int Execute(Session& s, HCONV conv) {
  const std::string& text = s.options.args[0];
  if (!DdeClientTransaction(reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1), conv, nullptr, 0, XTYP_EXECUTE,
                            kTimeoutMs, nullptr)) {
    return Failed(s, "the command");
  }
  return 0;
}

int Advise(Session& s, HCONV conv) {
  std::vector<HSZ> items;
  for (const std::string& name : s.options.args) {
    HSZ item = DdeCreateStringHandleA(s.inst, name.c_str(), CP_WINANSI);
    if (!DdeClientTransaction(nullptr, 0, conv, item, s.format, XTYP_ADVSTART, kTimeoutMs,
                              nullptr)) {
      return Failed(s, "an advise loop on item \"" + name + "\"");
    }
    items.push_back(item);
  }
  while ((s.options.count == 0 || s.updates < s.options.count) && !s.server_left) {
    if (!DdePumpAdvises(s.inst, INFINITE)) break;
  }
  if (s.server_left || (s.options.count != 0 && s.updates < s.options.count)) {
    return NoServer(s.options);
  }
  for (HSZ item : items) {
    DdeClientTransaction(nullptr, 0, conv, item, s.format, XTYP_ADVSTOP, kTimeoutMs, nullptr);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Session s;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(stdout);
      return 0;
    }
  }
  if (!Parse(argc, argv, s.options)) {
    Usage(stderr);
    return kExitUsage;
  }
  // A reader of our output that goes away ends us through the failed write.
  ::signal(SIGPIPE, SIG_IGN);
  session = &s;
  if (DdeInitializeA(&s.inst, &Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "tarvex-dde: cannot start DDE\n");
    return kExitNoServer;
  }
  if (s.options.xltable) s.format = RegisterClipboardFormatA("XlTable");
  HSZ service = DdeCreateStringHandleA(s.inst, s.options.service.c_str(), CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(s.inst, s.options.topic.c_str(), CP_WINANSI);
  HCONV conv = DdeConnect(s.inst, service, topic, nullptr);
  int code = 0;
  if (!conv) {
    if (DdeServiceServed(s.inst, service)) {
      std::fprintf(stderr, "tarvex-dde: \"%s\" refused the topic \"%s\"\n",
                   s.options.service.c_str(), s.options.topic.c_str());
      code = kExitRefused;
    } else {
      code = NoServer(s.options);
    }
  } else if (s.options.command == "request") {
    code = Request(s, conv);
  } else if (s.options.command == "execute") {
    code = Execute(s, conv);
  } else {
    code = Advise(s, conv);
  }
  if (conv) DdeDisconnect(conv);
  DdeUninitialize(s.inst);
  return code;
}
