// tarvex-dde: reads items of a running program's DDE service from a terminal
// or a script, through the same DDE calls that program serves them with.
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/stage_trace.h"
#include "platform/dde/dde_endpoint.h"
#include "platform/dde/dde_wire.h"
#include "platform/dde/ddeml.h"
#include "platform/sync/short_slice.h"

namespace {

constexpr DWORD kTimeoutMs = 5000;
constexpr int kExitRefused = 1;
constexpr int kExitNoServer = 2;
constexpr int kExitTimeout = 3;
constexpr int kExitUsage = 64;     // as sysexits.h has it
constexpr int kExitInternal = 70;  // likewise

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: tarvex-dde [--service NAME] request TOPIC ITEM [--xltable]\n"
               "       tarvex-dde [--service NAME] advise TOPIC ITEM [ITEM...] [--count N] "
               "[--xltable]\n"
               "       tarvex-dde [--service NAME] execute TOPIC TEXT\n"
               "The service is \"TARVEX\" unless named. Values print as text, or with\n"
               "--xltable as the XlTable block's bytes in hex; advise prints ITEM<TAB>value\n"
               "per update until N updates or the server goes. Names have 1 to %zu bytes,\n"
               "an execute TEXT at most %zu.\n"
               "Exit status:\n"
               "  0   done\n"
               "  1   the program refused the topic, an item or the format, or holds as\n"
               "      many conversations as it takes\n"
               "  2   no program serves the service, or it ended before the run was done\n"
               "  3   the program did not answer within %u seconds\n"
               "  64  the arguments are wrong (the message names which, and why)\n"
               "  70  DDE cannot start in this process, or failed in another way (named)\n",
               dde_wire::kMaxName, dde_wire::kMaxExecute - 1, kTimeoutMs / 1000);
}

struct Options {
  std::string service = "TARVEX";
  std::string command;
  std::string topic;
  std::vector<std::string> args;
  bool xltable = false;
  long count = 0;  // 0: no limit
};

// Why a name cannot travel; empty when it can.
std::string NameFault(const char* what, const std::string& name) {
  if (name.empty()) return std::string("the ") + what + " is empty";
  if (name.size() > dde_wire::kMaxName) {
    return std::string("the ") + what + " \"" + name.substr(0, 16) + "...\" has " +
           std::to_string(name.size()) + " bytes; a DDE name has at most " +
           std::to_string(dde_wire::kMaxName);
  }
  return {};
}

// What is wrong with the arguments, naming the one at fault; empty when they
// are right. Names and texts that the conversation could not carry are
// refused here, before anything is sent, so the program is not blamed.
std::string Parse(int argc, char** argv, Options& o) {
  std::vector<std::string> plain;
  bool counted = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--service" || a == "--count") {
      if (i + 1 >= argc) return a + " needs a value";
      const std::string value = argv[++i];
      if (a == "--service") {
        o.service = value;
        continue;
      }
      char* end = nullptr;
      errno = 0;
      o.count = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || errno != 0 || o.count <= 0) {
        return "--count takes a whole number above 0, not \"" + value + "\"";
      }
      counted = true;
    } else if (a == "--xltable") {
      o.xltable = true;
    } else if (a.rfind("--", 0) == 0) {
      return "unknown option \"" + a + "\"";
    } else {
      plain.push_back(a);
    }
  }
  if (plain.empty()) return "no command given: request, advise or execute";
  o.command = plain[0];
  const bool execute = o.command == "execute";
  const bool advise = o.command == "advise";
  if (!execute && !advise && o.command != "request") {
    return "unknown command \"" + o.command + "\"";
  }
  if (plain.size() < 3) {
    return o.command + (execute  ? " needs TOPIC and TEXT"
                        : advise ? " needs TOPIC and at least one ITEM"
                                 : " needs TOPIC and ITEM");
  }
  if (!advise && plain.size() > 3) return "unexpected argument \"" + plain[3] + "\"";
  if (counted && !advise) return "--count goes with advise only";
  if (o.xltable && execute) return "--xltable goes with request and advise only";
  o.topic = plain[1];
  o.args.assign(plain.begin() + 2, plain.end());
  if (auto why = NameFault("service name", o.service); !why.empty()) return why;
  // The service is found by a socket of its name: one that cannot name a file
  // is a wrong argument, not a service nobody serves.
  if (auto why = dde_endpoint::ServiceNameFault(o.service); !why.empty()) return why;
  if (auto why = NameFault("topic", o.topic); !why.empty()) return why;
  if (execute) {
    // The text goes with its NUL.
    if (o.args[0].size() + 1 > dde_wire::kMaxExecute) {
      return "the execute text has " + std::to_string(o.args[0].size()) + " bytes; at most " +
             std::to_string(dde_wire::kMaxExecute - 1) + " go in one execute";
    }
    return {};
  }
  for (const std::string& item : o.args) {
    if (auto why = NameFault("item name", item); !why.empty()) return why;
  }
  return {};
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
  std::uint32_t trace_lane = stage_trace::OwnLane();  // for the latency benchmark
};
Session* session = nullptr;

HDDEDATA Callback(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_DISCONNECT) {
    session->server_left = true;
  } else if (type == XTYP_ADVDATA) {
    stage_trace::Stamp(stage_trace::ClientGot, session->trace_lane);
    char name[256] = {};
    DdeQueryStringA(session->inst, item, name, sizeof name, CP_WINANSI);
    const std::string line = std::string(name) + "\t" + Show(data, session->options.xltable) + "\n";
    stage_trace::Stamp(stage_trace::ClientLine, session->trace_lane);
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

// After a failed transaction or connect, with the error it left (reading it
// clears it): refused, the server gone or silent, or a fault of ours.
int Failed(const Session& s, UINT error, const std::string& what) {
  const char* service = s.options.service.c_str();
  switch (error) {
    case DMLERR_NOTPROCESSED:
      std::fprintf(stderr, "tarvex-dde: \"%s\" refused %s on topic \"%s\"\n", service, what.c_str(),
                   s.options.topic.c_str());
      return kExitRefused;
    case DMLERR_SERVER_DIED:
      return NoServer(s.options);
    case DMLERR_DATAACKTIMEOUT:
    case DMLERR_ADVACKTIMEOUT:
    case DMLERR_UNADVACKTIMEOUT:
    case DMLERR_EXECACKTIMEOUT:
      std::fprintf(stderr, "tarvex-dde: \"%s\" did not answer %s within %u seconds\n", service,
                   what.c_str(), kTimeoutMs / 1000);
      return kExitTimeout;
    default:
      std::fprintf(stderr, "tarvex-dde: %s failed (DDE error 0x%04X)\n", what.c_str(), error);
      return kExitInternal;
  }
}

int Request(Session& s, HCONV conv) {
  HSZ item = DdeCreateStringHandleA(s.inst, s.options.args[0].c_str(), CP_WINANSI);
  HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv, item, s.format, XTYP_REQUEST, kTimeoutMs, nullptr);
  if (!data)
    return Failed(s, DdeGetLastError(s.inst), "the request for item \"" + s.options.args[0] + "\"");
  std::printf("%s\n", Show(data, s.options.xltable).c_str());
  DdeFreeDataHandle(data);
  return 0;
}

int Execute(Session& s, HCONV conv) {
  const std::string& text = s.options.args[0];
  if (!DdeClientTransaction(reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1), conv, nullptr, 0, XTYP_EXECUTE,
                            kTimeoutMs, nullptr)) {
    return Failed(s, DdeGetLastError(s.inst), "the command");
  }
  return 0;
}

int Advise(Session& s, HCONV conv) {
  std::vector<HSZ> items;
  for (const std::string& name : s.options.args) {
    HSZ item = DdeCreateStringHandleA(s.inst, name.c_str(), CP_WINANSI);
    if (!DdeClientTransaction(nullptr, 0, conv, item, s.format, XTYP_ADVSTART, kTimeoutMs,
                              nullptr)) {
      return Failed(s, DdeGetLastError(s.inst), "an advise loop on item \"" + name + "\"");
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
  if (const std::string wrong = Parse(argc, argv, s.options); !wrong.empty()) {
    std::fprintf(stderr, "tarvex-dde: %s (tarvex-dde --help shows the usage)\n", wrong.c_str());
    return kExitUsage;
  }
  // A reader of our output that goes away ends us through the failed write.
  ::signal(SIGPIPE, SIG_IGN);
  // Each update is passed on as soon as it comes, not after a busy neighbour's slice.
  AskForShortSlices();
  session = &s;
  if (DdeInitializeA(&s.inst, &Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "tarvex-dde: cannot start DDE\n");
    return kExitInternal;
  }
  if (s.options.xltable) s.format = RegisterClipboardFormatA("XlTable");
  HSZ service = DdeCreateStringHandleA(s.inst, s.options.service.c_str(), CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(s.inst, s.options.topic.c_str(), CP_WINANSI);
  HCONV conv = DdeConnect(s.inst, service, topic, nullptr);
  int code = 0;
  if (!conv) {
    if (const UINT error = DdeGetLastError(s.inst);
        error != DMLERR_SERVER_DIED && error != DMLERR_NO_CONV_ESTABLISHED) {
      // Not refused: the program took the connection and did not answer.
      code = Failed(s, error, "the connect to topic \"" + s.options.topic + "\"");
    } else if (!DdeServiceServed(s.inst, service)) {
      code = NoServer(s.options);
    } else if (error == DMLERR_SERVER_DIED) {
      // Closed without an answer by a service that still listens: it holds
      // as many conversations as it takes.
      std::fprintf(stderr,
                   "tarvex-dde: \"%s\" turned the conversation away: it holds as many "
                   "conversations as it takes; try again when one has ended\n",
                   s.options.service.c_str());
      code = kExitRefused;
    } else {
      std::fprintf(stderr, "tarvex-dde: \"%s\" refused the topic \"%s\"\n",
                   s.options.service.c_str(), s.options.topic.c_str());
      code = kExitRefused;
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
