// The server side of conversations with other processes: a listener per
// registered service, and per accepted connection its topic, its advise loops
// and a bounded queue of what it has not read yet. Everything here runs on the
// event loop's thread, which is also where the instance's callback runs.
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/log_throttle.h"
#include "../core/system_error.h"
#include "../core/timer_clock.h"
#include "../net/socket_notifier.h"
#include "dde_endpoint.h"
#include "dde_transport.h"
#include "dde_wire.h"

namespace dde_transport {

namespace {

// What a conversation may have waiting unread before it is dropped: a client
// that advises and never reads must not hold the program's memory.
constexpr std::size_t kQueueLimit = 256 * 1024;
// Read at most this much per wake-up, so one busy client cannot hold the loop.
constexpr std::size_t kReadPerWake = 64 * 1024;
constexpr std::size_t kReadChunk = 4096;
// How long the listener rests after a failed accept. A failure such as "too
// many open files" stays while the listener stays ready: trying again at once
// would spin the loop that everything else of the program runs on.
constexpr std::chrono::seconds kAcceptPause{1};
// A few dropped conversations a second are told one by one; past them a
// flood of bad clients is summed up once a minute.
constexpr unsigned kDropBurst = 5;
constexpr std::chrono::seconds kDropBurstWindow{1};

using Clock = std::chrono::steady_clock;

using dde_wire::Kind;
using dde_wire::Message;

struct Loop {
  HSZ item;
  UINT format;
  std::string item_name;    // as the client spelled it
  std::string format_name;  // as it travels
};

struct Conversation {
  DWORD inst = 0;
  int fd = -1;
  SocketNotifierHost* host = nullptr;
  std::string service_name;  // of the listener, for the log
  dde_wire::Reader reader;
  bool connected = false;
  HSZ service = nullptr;
  HSZ topic = nullptr;
  std::vector<Loop> loops;
  std::vector<char> out;
  std::size_t out_pos = 0;
  bool writing = false;  // watched for write
  // When the message under way must be whole (the server's clock); max while
  // the conversation waits between messages.
  Clock::time_point due = Clock::time_point::max();
};

// A line about a listener that a flood could repeat without end: told at
// most once a minute (or a burst of them), with the count of those held back.
struct Recurring {
  explicit Recurring(const char* what, LogThrottle throttle = LogThrottle())
      : what(what), throttle(throttle) {}
  const char* what;
  std::string why;  // of the latest
  LogThrottle throttle;
};

struct Listener {
  DWORD inst = 0;
  std::string service;
  std::string path;
  int fd = -1;
  int lock = -1;
  // Made with the listener, so it is there when no descriptor can be made:
  // it ends the rest after a failed accept and tells what was held back.
  int timer = -1;
  SocketNotifierHost* host = nullptr;
  bool resting = false;  // not watched after a failed accept
  Clock::time_point rest_end{};
  Recurring failures = Recurring("cannot accept a conversation");
  Recurring refusals = Recurring("refused a conversation");  // past the most
  Recurring strangers = Recurring("refused a conversation");
  Recurring drops = Recurring("conversation dropped",
                              LogThrottle(std::chrono::minutes(1), kDropBurst, kDropBurstWindow));

  std::array<Recurring*, 4> Lines() { return {&failures, &refusals, &strangers, &drops}; }
};

// Whether `c` came through `l`: known by their names, which outlive a listener
// that stopped serving while a conversation's callback ran.
bool Serves(DWORD inst, const std::string& service, const Conversation& c) {
  return c.inst == inst && c.service_name == service;
}

class Server : public SocketWatcher {
 public:
  bool Serve(DWORD inst, const std::string& service, std::string* error);
  void StopServing(DWORD inst, const std::string& service);
  void PostAdvise(DWORD inst, HSZ topic, HSZ item);
  void End(DWORD inst);
  void SetMaxConversations(std::size_t most) { max_conversations_ = most; }
  void SetClock(TimerClock* clock) { clock_ = clock ? clock : &TimerClock::Steady(); }
  void OnSocketReady(int fd, bool readable, bool writable) override;

 private:
  void Accept(Listener& listener);
  void Tell(Listener& listener, Recurring& line, std::string why);
  void Say(const Listener& listener, const Recurring& line, unsigned long count);
  void OnTimer(Listener& listener);
  void SetTimer(Listener& listener);
  std::size_t OpenConversations(const Listener& listener) const;
  void Read(Conversation& c);
  bool Handle(Conversation& c, const Message& m);
  bool HandleConnect(Conversation& c, const Message& m);
  void Send(Conversation& c, const Message& m);
  void Flush(Conversation& c);
  void Drop(Conversation& c, const char* reason);
  void DropOverdue(const Listener& l, Clock::time_point now);
  // After bytes of `c` were read (`whole`: a message ended in them): when
  // the next message must be whole.
  void Restart(Conversation& c, bool whole);
  // The listener that accepted the conversation; null once it stopped serving.
  Listener* ListenerOf(const Conversation& c);
  // The listener whose timer is `timer`; null once it stopped serving.
  Listener* ListenerWithTimer(int timer);
  void Sweep();
  Clock::time_point Now() const { return clock_->Now(); }
  HDDEDATA Call(Conversation& c, UINT type, UINT format, HSZ hsz1, HSZ hsz2, HDDEDATA data);
  void Reply(Conversation& c, bool result, HDDEDATA data = nullptr);
  // A data handle's bytes, valid until the next call; the handle is freed.
  std::string_view TakeBytes(HDDEDATA data);

  std::map<int, Listener> listeners_;  // by descriptor
  // By descriptor. A dropped conversation stays (with fd -1) until Sweep, once
  // no caller up the stack can still hold it.
  std::map<int, std::unique_ptr<Conversation>> conversations_;
  std::vector<std::unique_ptr<Conversation>> graveyard_;
  int depth_ = 0;              // entry points running, callbacks may nest them
  std::vector<BYTE> scratch_;  // a data handle's bytes, reused
  TimerClock* clock_ = &TimerClock::Steady();
  std::size_t max_conversations_ = kMaxConversations;
};

// Counts an entry point for Sweep.
class Entered {
 public:
  explicit Entered(int& depth) : depth_(depth) { ++depth_; }
  ~Entered() { --depth_; }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;

 private:
  int& depth_;
};

Server& TheServer() {
  static Server server;
  return server;
}

HSZ MakeString(DWORD inst, std::string_view text) {
  return text.empty() ? nullptr
                      : DdeCreateStringHandleA(inst, std::string(text).c_str(), CP_WINANSI);
}

void FreeString(DWORD inst, HSZ& hsz) {
  if (hsz) DdeFreeStringHandle(inst, hsz);
  hsz = nullptr;
}

}  // namespace

bool Server::Serve(DWORD inst, const std::string& service, std::string* error) {
  SocketNotifierHost* host = GetSocketNotifierHost();
  if (!host) return true;
  for (auto& [fd, l] : listeners_) {
    if (l.inst == inst && l.service == service) return true;
  }
  const std::string path = dde_endpoint::SocketPath(service, error);
  if (path.empty()) return false;
  const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer < 0) {
    *error = std::string("cannot make a timer: ") + ErrnoText(errno).str();
    return false;
  }
  int lock = -1;
  const int fd = dde_endpoint::Listen(path, &lock, error);
  if (fd < 0) {
    ::close(timer);
    return false;
  }
  Listener& l = listeners_[fd];
  l.fd = fd;
  l.lock = lock;
  l.timer = timer;
  l.inst = inst;
  l.service = service;
  l.path = path;
  l.host = host;
  host->Watch(l.fd, true, false, this);
  host->Watch(l.timer, true, false, this);
  return true;
}

void Server::StopServing(DWORD inst, const std::string& service) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->second.inst == inst && it->second.service == service) {
      it->second.host->Unwatch(it->first);
      it->second.host->Unwatch(it->second.timer);
      clock_->Arm(it->second.timer, Clock::time_point::max());
      ::close(it->second.timer);
      dde_endpoint::StopListening(it->second.path, it->first, it->second.lock);
      listeners_.erase(it);
      return;
    }
  }
}

void Server::End(DWORD inst) {
  {
    Entered entered(depth_);
    for (auto it = listeners_.begin(); it != listeners_.end();) {
      auto next = std::next(it);
      if (it->second.inst == inst) StopServing(inst, it->second.service);
      it = next;
    }
    for (auto& [fd, c] : conversations_) {
      if (c->inst == inst) Drop(*c, nullptr);
    }
  }
  Sweep();
}

void Server::OnSocketReady(int fd, bool readable, bool writable) {
  Sweep();  // a number of a dropped conversation may come back with a new one
  Entered entered(depth_);
  if (auto l = listeners_.find(fd); l != listeners_.end()) {
    Accept(l->second);
  } else if (Listener* l = ListenerWithTimer(fd)) {
    OnTimer(*l);
  } else if (auto it = conversations_.find(fd); it != conversations_.end()) {
    Conversation& c = *it->second;
    if (writable) Flush(c);
    if (readable && c.fd >= 0) Read(c);
  }
}

std::size_t Server::OpenConversations(const Listener& l) const {
  return static_cast<std::size_t>(
      std::count_if(conversations_.begin(), conversations_.end(), [&l](const auto& e) {
        const Conversation& c = *e.second;
        return c.fd >= 0 && Serves(l.inst, l.service, c);
      }));
}

void Server::Accept(Listener& l) {
  // All that are waiting, so a burst of clients needs one wake-up.
  for (;;) {
    int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      const std::string reason = ErrnoText(errno).str();
      l.resting = true;
      l.rest_end = Now() + kAcceptPause;
      l.host->Watch(l.fd, false, false, this);
      Tell(l, l.failures, reason + "; it tries again in a second");
      return;
    }
    if (!dde_endpoint::PeerIsSameUser(fd)) {
      ::close(fd);
      Tell(l, l.strangers, "the client runs as another user");
      continue;
    }
    if (OpenConversations(l) >= max_conversations_) {
      ::close(fd);
      Tell(l, l.refusals,
           std::to_string(max_conversations_) + " are open, the most it holds at once");
      continue;
    }
    auto c = std::make_unique<Conversation>();
    c->inst = l.inst;
    c->fd = fd;
    c->host = l.host;
    c->service_name = l.service;
    c->due = Now() + kIncompleteMessageTimeout;  // its connect
    c->host->Watch(fd, true, false, this);
    auto& slot = conversations_[fd];
    // A dropped one on this number that a nested loop could not free yet.
    if (slot) graveyard_.push_back(std::move(slot));
    slot = std::move(c);
    SetTimer(l);
  }
}

void Server::Tell(Listener& l, Recurring& r, std::string why) {
  r.why = std::move(why);
  if (unsigned long count = 0; r.throttle.Note(Now(), &count)) Say(l, r, count);
  SetTimer(l);
}

void Server::Say(const Listener& l, const Recurring& r, unsigned long count) {
  if (count == 1) {
    std::fprintf(stderr, "DDE service %s: %s: %s\n", l.service.c_str(), r.what, r.why.c_str());
  } else {
    std::fprintf(stderr, "DDE service %s: %s (%lu times since the last such line): %s\n",
                 l.service.c_str(), r.what, count, r.why.c_str());
  }
}

void Server::OnTimer(Listener& listener) {
  const int timer = listener.timer;
  std::uint64_t expirations;
  while (::read(timer, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
  const auto now = Now();
  DropOverdue(listener, now);
  // What the check read ran the program's callbacks, whose nested loop may
  // have withdrawn the service and freed its listener: it is found anew.
  Listener* still = ListenerWithTimer(timer);
  if (!still) return;
  Listener& l = *still;
  if (l.resting && now >= l.rest_end) {
    l.resting = false;
    l.host->Watch(l.fd, true, false, this);
  }
  for (Recurring* r : l.Lines()) {
    if (unsigned long count = 0; r->throttle.Flush(now, &count)) Say(l, *r, count);
  }
  SetTimer(l);
}

void Server::SetTimer(Listener& l) {
  auto next = Clock::time_point::max();
  if (l.resting) next = l.rest_end;
  for (const Recurring* r : l.Lines()) {
    if (r->throttle.Holding()) next = std::min(next, r->throttle.Due());
  }
  for (const auto& [fd, c] : conversations_) {
    if (c->fd >= 0 && Serves(l.inst, l.service, *c)) next = std::min(next, c->due);
  }
  clock_->Arm(l.timer, next);
}

void Server::Read(Conversation& c) {
  std::size_t total = 0;
  while (c.fd >= 0 && total < kReadPerWake) {
    char* space = c.reader.Space(kReadChunk);
    ssize_t n = ::read(c.fd, space, kReadChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      Drop(c, ErrnoText(errno).c_str());
      return;
    }
    if (n == 0) {
      Drop(c, c.reader.Partial() ? "truncated message" : nullptr);
      return;
    }
    c.reader.Wrote(static_cast<std::size_t>(n));
    total += static_cast<std::size_t>(n);
    Message m;
    bool whole = false;  // a message ended in these bytes
    for (;;) {
      auto status = c.reader.Next(m);
      if (status == dde_wire::Reader::Status::NeedMore) break;
      if (status == dde_wire::Reader::Status::Bad) {
        Drop(c, c.reader.error());
        return;
      }
      // The message is whole: while its callback runs (a nested loop may
      // serve the timer) the conversation waits on the program, not the client.
      c.due = Clock::time_point::max();
      if (!Handle(c, m) || c.fd < 0) return;
      whole = true;
    }
    Restart(c, whole);
  }
}

void Server::Restart(Conversation& c, bool whole) {
  if (!c.reader.Partial()) {
    c.due = Clock::time_point::max();
    return;
  }
  // A message that goes on keeps the time it started with: sending a byte now
  // and then does not hold a place longer.
  if (!whole && c.due != Clock::time_point::max()) return;
  const bool was_waiting = c.due == Clock::time_point::max();
  c.due = Now() + kIncompleteMessageTimeout;
  // A timer armed for an earlier time comes first and arms itself anew.
  if (Listener* l = was_waiting ? ListenerOf(c) : nullptr) SetTimer(*l);
}

void Server::DropOverdue(const Listener& l, Clock::time_point now) {
  static const std::string reason =
      "no whole message within " + std::to_string(kIncompleteMessageTimeout.count()) + " seconds";
  // Read's callbacks may run a nested loop: the listener is known by its names.
  const DWORD inst = l.inst;
  const std::string service = l.service;
  for (auto& [fd, c] : conversations_) {
    if (c->fd < 0 || !Serves(inst, service, *c) || c->due > now) continue;
    // The program may have been busy while the message came whole: what the
    // socket holds is read before the conversation is judged.
    Read(*c);
    if (c->fd >= 0 && c->due <= now) Drop(*c, reason.c_str());
  }
}

Listener* Server::ListenerOf(const Conversation& c) {
  auto l = std::find_if(listeners_.begin(), listeners_.end(),
                        [&c](const auto& e) { return Serves(e.second.inst, e.second.service, c); });
  return l != listeners_.end() ? &l->second : nullptr;
}

Listener* Server::ListenerWithTimer(int timer) {
  auto l = std::find_if(listeners_.begin(), listeners_.end(),
                        [timer](const auto& e) { return e.second.timer == timer; });
  return l != listeners_.end() ? &l->second : nullptr;
}

HDDEDATA Server::Call(Conversation& c, UINT type, UINT format, HSZ hsz1, HSZ hsz2, HDDEDATA data) {
  PFNCALLBACK callback = DdeGetCallback(c.inst);
  return callback ? callback(type, format, reinterpret_cast<HCONV>(&c), hsz1, hsz2, data, 0, 0)
                  : nullptr;
}

void Server::Reply(Conversation& c, bool result, HDDEDATA data) {
  Message m;
  m.kind = Kind::Reply;
  m.result = result ? 1 : 0;
  if (data) {
    // The handle is ours once the callback returned it; its bytes go out at once.
    m.data = TakeBytes(data);
  }
  Send(c, m);
}

std::string_view Server::TakeBytes(HDDEDATA data) {
  DdeCopyData(data, scratch_);
  DdeFreeDataHandle(data);
  return {reinterpret_cast<const char*>(scratch_.data()), scratch_.size()};
}

bool Server::HandleConnect(Conversation& c, const Message& m) {
  c.service = MakeString(c.inst, m.name1);
  c.topic = MakeString(c.inst, m.name2);
  const bool accepted = Call(c, XTYP_CONNECT, 0, c.topic, c.service, nullptr) != nullptr;
  Reply(c, accepted);
  if (!accepted) {
    // A refused client learns it from the reply; nothing is logged for it.
    Drop(c, nullptr);
    return false;
  }
  c.connected = true;
  return true;
}

bool Server::Handle(Conversation& c, const Message& m) {
  if (!dde_wire::SentByClient(m.kind)) {
    Drop(c, "a message that only a server sends");
    return false;
  }
  if (!c.connected) {
    if (m.kind == Kind::Connect) return HandleConnect(c, m);
    Drop(c, "a transaction before the connect");
    return false;
  }
  switch (m.kind) {
    case Kind::Connect:
      Drop(c, "a second connect");
      return false;
    case Kind::Disconnect:
      Drop(c, nullptr);
      return false;
    case Kind::Execute: {
      HDDEDATA data =
          DdeCreateDataHandle(c.inst, reinterpret_cast<const BYTE*>(m.data.data()),
                              static_cast<DWORD>(m.data.size()), 0, nullptr, CF_TEXT, 0);
      const bool ok = Call(c, XTYP_EXECUTE, 0, c.topic, nullptr, data) != nullptr;
      DdeFreeDataHandle(data);
      Reply(c, ok);
      return true;
    }
    default:
      break;
  }
  const UINT format = FormatFromName(m.name2);
  if (format == 0) {
    // A format nobody here registered is one no document serves: refused as
    // the callback refuses one it does not serve, and the conversation goes on.
    Reply(c, false);
    return c.fd >= 0;
  }
  HSZ item = MakeString(c.inst, m.name1);
  if (m.kind == Kind::Request) {
    HDDEDATA data = Call(c, XTYP_REQUEST, format, c.topic, item, nullptr);
    Reply(c, data != nullptr, data);
  } else if (m.kind == Kind::AdviseStart) {
    const bool ok = Call(c, XTYP_ADVSTART, format, c.topic, item, nullptr) != nullptr;
    bool held = false;
    for (const Loop& loop : c.loops) {
      held = held || (loop.format == format && DdeCmpStringHandles(loop.item, item) == 0);
    }
    if (ok && !held && item) {
      c.loops.push_back({item, format, std::string(m.name1), std::string(m.name2)});
      item = nullptr;  // the loop keeps the handle
    }
    Reply(c, ok);
  } else {
    auto loop = std::find_if(c.loops.begin(), c.loops.end(), [&](const Loop& l) {
      return l.format == format && DdeCmpStringHandles(l.item, item) == 0;
    });
    const bool held = loop != c.loops.end();
    if (held) {
      Call(c, XTYP_ADVSTOP, format, c.topic, loop->item, nullptr);
      FreeString(c.inst, loop->item);
      c.loops.erase(loop);
    }
    Reply(c, held);
  }
  FreeString(c.inst, item);
  return c.fd >= 0;
}

void Server::PostAdvise(DWORD inst, HSZ topic, HSZ item) {
  Entered entered(depth_);
  for (auto& [fd, cp] : conversations_) {
    Conversation& c = *cp;
    if (c.inst != inst || !c.connected || c.fd < 0 || DdeCmpStringHandles(c.topic, topic) != 0) {
      continue;
    }
    for (std::size_t i = 0; i < c.loops.size() && c.fd >= 0; ++i) {
      Loop& loop = c.loops[i];
      if (DdeCmpStringHandles(loop.item, item) != 0) continue;
      HDDEDATA data = Call(c, XTYP_ADVREQ, loop.format, c.topic, loop.item, nullptr);
      if (!data) continue;
      Message m;
      m.kind = Kind::AdviseData;
      m.name1 = loop.item_name;
      m.name2 = loop.format_name;
      m.data = TakeBytes(data);
      Send(c, m);
    }
  }
}

void Server::Send(Conversation& c, const Message& m) {
  if (c.fd < 0) return;
  if (!dde_wire::Encode(m, c.out)) {
    Drop(c, "a value too long to send");
    return;
  }
  Flush(c);
  if (c.fd >= 0 && c.out.size() - c.out_pos > kQueueLimit) {
    Drop(c, "the client does not read what it asked for");
  }
}

void Server::Flush(Conversation& c) {
  while (c.fd >= 0 && c.out_pos < c.out.size()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.out_pos, c.out.size() - c.out_pos, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      // A client that left: its reading side reports the end.
      Drop(c, errno == EPIPE || errno == ECONNRESET ? nullptr : ErrnoText(errno).c_str());
      return;
    }
    c.out_pos += static_cast<std::size_t>(n);
  }
  if (c.fd < 0) return;
  if (c.out_pos == c.out.size()) {
    c.out.clear();  // keeps its capacity
    c.out_pos = 0;
  } else if (c.out_pos > kQueueLimit) {
    c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.out_pos));
    c.out_pos = 0;
  }
  const bool pending = !c.out.empty();
  if (pending != c.writing) {
    c.writing = pending;
    c.host->Watch(c.fd, true, pending, this);
  }
}

void Server::Drop(Conversation& c, const char* reason) {
  if (c.fd < 0) return;
  if (reason) {
    // A flood of bad clients must not fill the log: their listener throttles
    // the lines. Those that outlived their listener (its name was withdrawn)
    // are no more than it held at once: each is told.
    if (Listener* l = ListenerOf(c)) {
      Tell(*l, l->drops, reason);
    } else {
      std::fprintf(stderr, "DDE service %s: conversation dropped: %s\n", c.service_name.c_str(),
                   reason);
    }
  }
  c.host->Unwatch(c.fd);
  ::close(c.fd);
  for (Loop& loop : c.loops) FreeString(c.inst, loop.item);
  c.loops.clear();
  FreeString(c.inst, c.service);
  FreeString(c.inst, c.topic);
  c.fd = -1;
}

void Server::Sweep() {
  if (depth_ > 0) return;
  std::erase_if(conversations_, [](const auto& e) { return e.second->fd < 0; });
  graveyard_.clear();
}

bool Serve(DWORD inst, const std::string& service, std::string* error) {
  return TheServer().Serve(inst, service, error);
}

void StopServing(DWORD inst, const std::string& service) {
  TheServer().StopServing(inst, service);
}

void PostAdvise(DWORD inst, HSZ topic, HSZ item) {
  TheServer().PostAdvise(inst, topic, item);
}

void EndServer(DWORD inst) {
  TheServer().End(inst);
}

void SetServerClock(TimerClock* clock) {
  TheServer().SetClock(clock);
}

void SetMaxConversations(std::size_t most) {
  TheServer().SetMaxConversations(std::min(most, kMaxConversations));
}

}  // namespace dde_transport
