#include "icmp.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "../sync/event.h"

namespace {

struct IcmpHandle {
  int fd = -1;
  bool raw = false;  // raw replies start with the IP header; datagram ones do not
  uint16_t id = 0;
  uint16_t sequence = 0;
  int cancel_fd = -1;
};

uint16_t Checksum(const unsigned char* data, size_t len) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (len & 1) sum += static_cast<uint32_t>(data[len - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

uint16_t NextIdentifier() {
  // Distinct per handle, so two indicators pinging from one process (or two
  // processes on one raw socket's view) tell their replies apart.
  static std::atomic<uint16_t> counter{0};
  return static_cast<uint16_t>(::getpid() * 31 + counter.fetch_add(1));
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Finds the ICMP message in what the socket returned; nullptr when it is cut short.
const unsigned char* IcmpMessage(const IcmpHandle& h, const unsigned char* packet, ssize_t len,
                                 ssize_t* icmp_len) {
  size_t offset = 0;
  if (h.raw) {
    if (len < 20) return nullptr;
    offset = static_cast<size_t>(packet[0] & 0x0F) * 4;
  }
  if (len < 0 || static_cast<size_t>(len) < offset + 8) return nullptr;
  *icmp_len = len - static_cast<ssize_t>(offset);
  return packet + offset;
}

}  // namespace

HANDLE IcmpCreateFile() {
  auto* h = new IcmpHandle;
  h->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (h->fd < 0) {
    // Datagram echo sockets need the user's group in net.ipv4.ping_group_range.
    h->fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    h->raw = true;
  }
  if (h->fd < 0) {
    int saved = errno;
    delete h;
    errno = saved;
    return ICMP_INVALID_HANDLE;
  }
  h->id = NextIdentifier();
  return h;
}

BOOL IcmpCloseHandle(HANDLE icmp) {
  auto* h = static_cast<IcmpHandle*>(icmp);
  if (!h) return FALSE;
  ::close(h->fd);
  delete h;
  return TRUE;
}

BOOL IcmpSetCancelEvent(HANDLE icmp, HANDLE event) {
  auto* h = static_cast<IcmpHandle*>(icmp);
  if (!h) return FALSE;
  h->cancel_fd = event ? EventPollFd(event) : -1;
  return TRUE;
}

DWORD IcmpSendEcho(HANDLE icmp, IPAddr destination, const void* request_data, WORD request_size,
                   const IP_OPTION_INFORMATION* options, void* reply_buffer, DWORD reply_size,
                   DWORD timeout_ms) {
  auto* h = static_cast<IcmpHandle*>(icmp);
  if (!reply_buffer || reply_size < sizeof(ICMP_ECHO_REPLY)) return 0;
  auto* reply = static_cast<ICMP_ECHO_REPLY*>(reply_buffer);
  std::memset(reply, 0, sizeof *reply);
  reply->Status = IP_GENERAL_FAILURE;
  if (!h) return 0;

  if (options) {
    int ttl = options->Ttl;
    int tos = options->Tos;
    // An echo sent with other options than asked for would answer a different
    // question (a TTL too small to arrive would seem to arrive): refuse instead.
    if (::setsockopt(h->fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0 ||
        ::setsockopt(h->fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0) {
      return 0;
    }
  }

  // Echo request: type 8, code 0, checksum, identifier, sequence, then the data.
  unsigned char packet[8 + 1024];
  size_t size = request_size > 1024 ? 1024 : request_size;
  const uint16_t sequence = ++h->sequence;
  packet[0] = ICMP_ECHO;
  packet[1] = 0;
  packet[2] = packet[3] = 0;
  packet[4] = static_cast<unsigned char>(h->id >> 8);
  packet[5] = static_cast<unsigned char>(h->id);
  packet[6] = static_cast<unsigned char>(sequence >> 8);
  packet[7] = static_cast<unsigned char>(sequence);
  if (size && request_data) std::memcpy(packet + 8, request_data, size);
  const uint16_t sum = Checksum(packet, 8 + size);
  packet[2] = static_cast<unsigned char>(sum >> 8);
  packet[3] = static_cast<unsigned char>(sum);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = destination;
  const long long start = NowMs();
  if (::sendto(h->fd, packet, 8 + size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    return 0;

  const long long deadline = start + timeout_ms;
  pollfd fds[2] = {{h->fd, POLLIN, 0}, {h->cancel_fd, POLLIN, 0}};
  const nfds_t nfds = h->cancel_fd >= 0 ? 2 : 1;
  for (;;) {
    long long left = deadline - NowMs();
    if (left <= 0) break;
    int n = ::poll(fds, nfds, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (nfds == 2 && (fds[1].revents & POLLIN)) return 0;
    unsigned char in[1500];
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t got = ::recvfrom(h->fd, in, sizeof in, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                             &from_len);
    if (got < 0) continue;
    ssize_t icmp_len = 0;
    const unsigned char* msg = IcmpMessage(*h, in, got, &icmp_len);
    if (!msg || msg[0] != ICMP_ECHOREPLY) continue;  // e.g. our own request on loopback
    const uint16_t id = static_cast<uint16_t>(msg[4] << 8 | msg[5]);
    const uint16_t seq = static_cast<uint16_t>(msg[6] << 8 | msg[7]);
    // The system gives a datagram socket its own identifier and filters by it.
    if ((h->raw && id != h->id) || seq != sequence) continue;
    if (h->raw && from.sin_addr.s_addr != destination) continue;
    reply->Address = from.sin_addr.s_addr;
    reply->Status = IP_SUCCESS;
    reply->RoundTripTime = static_cast<ULONG>(NowMs() - start);
    reply->DataSize = static_cast<USHORT>(icmp_len - 8);
    reply->Options.Ttl = options ? options->Ttl : 0;
    return 1;
  }
  reply->Status = IP_REQ_TIMED_OUT;
  return 0;
}
