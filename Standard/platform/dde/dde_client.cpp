// The client side of conversations with services of other processes: a
// connected socket per conversation, transactions that wait for their reply,
// and advise data kept until the client's loop (DdePumpAdvises) hands it on.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dde_endpoint.h"
#include "dde_transport.h"
#include "dde_wire.h"

namespace dde_transport {

namespace {

using Clock = std::chrono::steady_clock;
using dde_wire::Kind;
using dde_wire::Message;

// How long a connect waits for a place in the server's queue and its answer.
constexpr DWORD kConnectTimeoutMs = 5000;
// How long a transaction asked to wait without limit (INFINITE) waits: there
// are no asynchronous transactions, so it must end for the caller to go on.
constexpr DWORD kUnlimitedTransactionMs = 5000;
// How long a disconnect may take to hand the server its goodbye.
constexpr DWORD kDisconnectTimeoutMs = 5000;
constexpr std::size_t kReadChunk = 4096;

struct Advise {
  std::string item;
  UINT format;
  std::vector<BYTE> data;
};

struct Conversation {
  DWORD inst = 0;
  int fd = -1;
  HSZ topic = nullptr;
  dde_wire::Reader reader;
  std::deque<Advise> advises;
  bool gone = false;  // the server left or broke the stream
};

// The map is shared by the instances of the process; a conversation itself is
// used by the thread that opened it.
struct Clients {
  std::mutex mutex;
  std::map<HCONV, std::unique_ptr<Conversation>> conversations;
};

Clients& TheClients() {
  static Clients clients;
  return clients;
}

Conversation* Find(HCONV conv) {
  Clients& cl = TheClients();
  std::lock_guard lock(cl.mutex);
  auto it = cl.conversations.find(conv);
  return it == cl.conversations.end() ? nullptr : it->second.get();
}

std::vector<HCONV> ConversationsOf(DWORD inst) {
  Clients& cl = TheClients();
  std::lock_guard lock(cl.mutex);
  std::vector<HCONV> found;
  for (auto& [h, c] : cl.conversations) {
    if (c->inst == inst) found.push_back(h);
  }
  return found;
}

void Remove(HCONV conv) {
  std::unique_ptr<Conversation> c;
  {
    Clients& cl = TheClients();
    std::lock_guard lock(cl.mutex);
    auto it = cl.conversations.find(conv);
    if (it == cl.conversations.end()) return;
    c = std::move(it->second);
    cl.conversations.erase(it);
  }
  if (c->fd >= 0) ::close(c->fd);
  if (c->topic) DdeFreeStringHandle(c->inst, c->topic);
}

int MsLeft(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

Clock::time_point DeadlineIn(DWORD timeout_ms) {
  return timeout_ms == INFINITE ? Clock::time_point::max()
                                : Clock::now() + std::chrono::milliseconds(timeout_ms);
}

bool SendAll(int fd, const std::vector<char>& bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0) return false;
  }
  return true;
}

// Reads what has arrived, keeping advise data: Got::Reply at a reply, which it
// leaves in *reply (when given); Got::Nothing once nothing more has arrived;
// Got::Gone when the stream ended or broke.
enum class Got { Nothing, Reply, Gone };

Got Receive(Conversation& c, Message* reply) {
  for (;;) {
    Message m;
    auto status = c.reader.Next(m);
    if (status == dde_wire::Reader::Status::Bad) {
      std::fprintf(stderr, "DDE conversation ended: the server sent %s\n", c.reader.error());
      c.gone = true;
      return Got::Gone;
    }
    if (status == dde_wire::Reader::Status::Message) {
      if (m.kind == Kind::AdviseData) {
        const UINT format = FormatFromName(m.name2);
        if (format != 0) {
          c.advises.push_back(
              {std::string(m.name1), format, std::vector<BYTE>(m.data.begin(), m.data.end())});
        }
        continue;
      }
      if (m.kind == Kind::Reply && reply) {
        *reply = m;
        return Got::Reply;
      }
      std::fprintf(stderr, "DDE conversation ended: the server sent an unexpected message\n");
      c.gone = true;
      return Got::Gone;
    }
    char* space = c.reader.Space(kReadChunk);
    ssize_t n = ::read(c.fd, space, kReadChunk);
    if (n > 0) {
      c.reader.Wrote(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Got::Nothing;
    c.gone = true;
    return Got::Gone;
  }
}

// Sends one message and waits for its reply. 0 on success, else the error.
UINT Transact(Conversation& c, const Message& request, Message& reply, DWORD timeout_ms,
              UINT timeout_error) {
  if (c.gone) return DMLERR_SERVER_DIED;
  std::vector<char> bytes;
  if (!dde_wire::Encode(request, bytes)) return DMLERR_INVALIDPARAMETER;
  const auto deadline = DeadlineIn(timeout_ms);
  if (!SendAll(c.fd, bytes, deadline)) {
    c.gone = true;
    return DMLERR_SERVER_DIED;
  }
  for (;;) {
    switch (Receive(c, &reply)) {
      case Got::Reply:
        return 0;
      case Got::Gone:
        return DMLERR_SERVER_DIED;
      case Got::Nothing:
        break;
    }
    pollfd p{c.fd, POLLIN, 0};
    if (::poll(&p, 1, MsLeft(deadline)) == 0) {
      // A late reply would be taken for the next one's: the conversation ends.
      c.gone = true;
      return timeout_error;
    }
  }
}

}  // namespace

void EndClients(DWORD inst) {
  for (HCONV h : ConversationsOf(inst)) Remove(h);
}

}  // namespace dde_transport

using namespace dde_transport;

HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, CONVCONTEXT*) {
  const std::string service_text = StringText(inst, service);
  const std::string topic_text = StringText(inst, topic);
  // A client names both: there are no wild connects.
  if (service_text.empty() || topic_text.empty()) {
    SetLastError(inst, DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
  }
  // One limit for the whole connect: the wait for a place in the server's
  // queue and for its answer.
  const auto deadline = DeadlineIn(kConnectTimeoutMs);
  std::string error;
  auto fault = dde_endpoint::ConnectFault::Other;
  int fd = dde_endpoint::Connect(service_text, kConnectTimeoutMs, &fault, &error);
  if (fd < 0) {
    if (fault == dde_endpoint::ConnectFault::Other)
      std::fprintf(stderr, "DDE connect to %s: %s\n", service_text.c_str(), error.c_str());
    SetLastError(inst, fault == dde_endpoint::ConnectFault::NoRoom ? DMLERR_DATAACKTIMEOUT
                                                                   : DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
  }
  auto c = std::make_unique<Conversation>();
  c->inst = inst;
  c->fd = fd;
  Message request, reply;
  request.kind = Kind::Connect;
  request.name1 = service_text;
  request.name2 = topic_text;
  // A server that took the socket and then stays silent is hung, not
  // unwilling: its caller is told so apart from a refusal.
  const UINT failed =
      Transact(*c, request, reply, static_cast<DWORD>(MsLeft(deadline)), DMLERR_DATAACKTIMEOUT);
  if (failed != 0 || reply.result != 1) {
    ::close(fd);
    // Closed without an answer (a full service turns a conversation away so)
    // is told apart from a refusal of the topic.
    SetLastError(inst, failed == DMLERR_DATAACKTIMEOUT || failed == DMLERR_SERVER_DIED
                           ? failed
                           : DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
  }
  c->topic = DdeCreateStringHandleA(inst, topic_text.c_str(), CP_WINANSI);
  auto handle = reinterpret_cast<HCONV>(c.get());
  Clients& cl = TheClients();
  std::lock_guard lock(cl.mutex);
  cl.conversations[handle] = std::move(c);
  return handle;
}

BOOL DdeDisconnect(HCONV conv) {
  Conversation* c = Find(conv);
  if (!c) return FALSE;
  if (!c->gone) {
    Message bye;
    bye.kind = Kind::Disconnect;
    std::vector<char> bytes;
    dde_wire::Encode(bye, bytes);
    SendAll(c->fd, bytes, DeadlineIn(kDisconnectTimeoutMs));
  }
  Remove(conv);
  return TRUE;
}

HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conv, HSZ item, UINT format,
                              UINT type, DWORD timeout_ms, DWORD* result) {
  if (result) *result = 0;
  Conversation* c = Find(conv);
  if (!c) return nullptr;
  Message request;
  UINT timeout_error = DMLERR_DATAACKTIMEOUT;
  std::string item_text, format_text;
  switch (type) {
    case XTYP_REQUEST:
      request.kind = Kind::Request;
      break;
    case XTYP_ADVSTART:
      request.kind = Kind::AdviseStart;
      timeout_error = DMLERR_ADVACKTIMEOUT;
      break;
    case XTYP_ADVSTOP:
      request.kind = Kind::AdviseStop;
      timeout_error = DMLERR_UNADVACKTIMEOUT;
      break;
    case XTYP_EXECUTE:
      request.kind = Kind::Execute;
      timeout_error = DMLERR_EXECACKTIMEOUT;
      request.data = std::string_view(reinterpret_cast<const char*>(data), data ? size : 0);
      break;
    default:
      SetLastError(c->inst, DMLERR_INVALIDPARAMETER);
      return nullptr;
  }
  if (type != XTYP_EXECUTE) {
    item_text = StringText(c->inst, item);
    format_text = FormatName(format);
    if (item_text.empty() || format_text.empty()) {
      SetLastError(c->inst, DMLERR_INVALIDPARAMETER);
      return nullptr;
    }
    request.name1 = item_text;
    request.name2 = format_text;
  }
  if (timeout_ms == INFINITE) timeout_ms = kUnlimitedTransactionMs;
  Message reply;
  if (UINT error = Transact(*c, request, reply, timeout_ms, timeout_error); error != 0) {
    SetLastError(c->inst, error);
    return nullptr;
  }
  if (reply.result != 1) {
    SetLastError(c->inst, DMLERR_NOTPROCESSED);
    return nullptr;
  }
  if (result) *result = DDE_FACK;
  if (type == XTYP_REQUEST) {
    return DdeCreateDataHandle(c->inst, reinterpret_cast<const BYTE*>(reply.data.data()),
                               static_cast<DWORD>(reply.data.size()), 0, item, format, 0);
  }
  return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(1));
}

BOOL DdePumpAdvises(DWORD inst, DWORD timeout_ms) {
  const auto deadline = DeadlineIn(timeout_ms);
  PFNCALLBACK callback = DdeGetCallback(inst);
  for (;;) {
    bool delivered = false;
    std::vector<HCONV> convs = ConversationsOf(inst);
    // Also what a transaction's wait read past its reply.
    for (HCONV h : convs) {
      if (Conversation* c = Find(h); c && !c->gone) Receive(*c, nullptr);
    }
    for (HCONV h : convs) {
      // Looked up again after every call: the callback may end the conversation.
      for (Conversation* c = Find(h); c && !c->advises.empty(); c = Find(h)) {
        Advise a = std::move(c->advises.front());
        c->advises.pop_front();
        HSZ item = DdeCreateStringHandleA(inst, a.item.c_str(), CP_WINANSI);
        HDDEDATA data = DdeCreateDataHandle(inst, a.data.data(), static_cast<DWORD>(a.data.size()),
                                            0, item, a.format, 0);
        if (callback) callback(XTYP_ADVDATA, a.format, h, c->topic, item, data, 0, 0);
        DdeFreeDataHandle(data);
        if (item) DdeFreeStringHandle(inst, item);
        delivered = true;
      }
      if (Conversation* c = Find(h); c && c->gone && c->advises.empty()) {
        if (callback) callback(XTYP_DISCONNECT, 0, h, nullptr, nullptr, nullptr, 0, 0);
        Remove(h);
        delivered = true;
      }
    }
    convs = ConversationsOf(inst);
    if (convs.empty()) return FALSE;
    if (delivered) return TRUE;

    std::vector<pollfd> fds;
    for (HCONV h : convs) fds.push_back({Find(h)->fd, POLLIN, 0});
    int ready = ::poll(fds.data(), fds.size(), MsLeft(deadline));
    if (ready < 0 && errno != EINTR) return TRUE;
    if (ready == 0) return TRUE;
  }
}

BOOL DdeServiceServed(DWORD inst, HSZ service) {
  std::string error;
  auto fault = dde_endpoint::ConnectFault::Other;
  int fd = dde_endpoint::Connect(StringText(inst, service), 0, &fault, &error);
  // A full queue has a listener, if a slow one.
  if (fd < 0) return fault == dde_endpoint::ConnectFault::NoRoom;
  ::close(fd);
  return TRUE;
}
