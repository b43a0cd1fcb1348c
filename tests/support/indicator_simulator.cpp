#include "support/indicator_simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tarvex::test {

namespace {

using Clock = std::chrono::steady_clock;

void Signal(int fd) {
  std::uint64_t one = 1;
  (void)!::write(fd, &one, sizeof one);
}

void Drain(int fd) {
  std::uint64_t value = 0;
  (void)!::read(fd, &value, sizeof value);
}

// Waits until `deadline` or until `stop_fd` is signalled; true when stopped.
bool SleepUntil(int stop_fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{stop_fd, POLLIN, 0};
    int rc = ::poll(&fd, 1, left > 0 ? static_cast<int>(left) : 0);
    if (rc > 0) return true;
    if (rc == 0 && Clock::now() >= deadline) return false;
  }
}

// Writes all of `bytes`; waits for room, but gives up when stopped. Returns errno or 0.
int WriteAll(int fd, int stop_fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return errno;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return errno;
    if (fds[1].revents & POLLIN) return ECANCELED;
  }
  return 0;
}

// Plays the schedule into `fd`; returns errno of a failed write, 0 when done or stopped.
int Play(int fd, int stop_fd, const std::vector<std::string>& messages, double rate_hz,
         std::uint64_t count, std::atomic<std::uint64_t>& sent) {
  if (messages.empty()) return 0;
  auto start = Clock::now();
  for (std::uint64_t i = 0; count == 0 || i < count; ++i) {
    if (rate_hz > 0) {
      auto period =
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_hz));
      auto due = start + period * static_cast<Clock::rep>(i);
      // After a stall (nobody reading) go on at the rate instead of catching up in a burst.
      if (Clock::now() > due + period) {
        start = Clock::now() - period * static_cast<Clock::rep>(i);
        due = start + period * static_cast<Clock::rep>(i);
      }
      if (SleepUntil(stop_fd, due)) return 0;
    } else {
      pollfd stop{stop_fd, POLLIN, 0};
      if (::poll(&stop, 1, 0) > 0) return 0;
    }
    int error = WriteAll(fd, stop_fd, messages[i % messages.size()]);
    if (error == ECANCELED) return 0;
    if (error != 0) return error;
    sent.fetch_add(1);
  }
  return 0;
}

}  // namespace

std::string WeightFrame(const SimFraming& framing, double weight, char unit) {
  char field[32];
  std::snprintf(field, sizeof field, "%7.0f", weight);
  std::string body(field);
  if (body.size() > 7) body = body.substr(body.size() - 7);
  body += std::string(8, ' ');  // positions 8 to 15
  body += unit;                 // position 16
  return framing.frame_start + body + framing.frame_end;
}

std::string PrintTicket(const SimFraming& framing, const std::vector<std::string>& lines) {
  std::string out = framing.print_start;
  for (const auto& line : lines) out += line + "\r\n";
  return out + framing.print_end;
}

IndicatorSimulator::IndicatorSimulator(int fd)
    : fd_(fd), stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (stop_fd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

IndicatorSimulator::~IndicatorSimulator() {
  Stop();
  ::close(stop_fd_);
}

void IndicatorSimulator::Start(std::vector<std::string> messages, double rate_hz,
                               std::uint64_t count) {
  Stop();
  Drain(stop_fd_);
  sent_ = 0;
  error_ = 0;
  thread_ = std::thread(&IndicatorSimulator::Run, this, std::move(messages), rate_hz, count);
}

void IndicatorSimulator::Run(std::vector<std::string> messages, double rate_hz,
                             std::uint64_t count) {
  error_ = Play(fd_, stop_fd_, messages, rate_hz, count, sent_);
}

void IndicatorSimulator::Stop() {
  if (!thread_.joinable()) return;
  Signal(stop_fd_);
  thread_.join();
}

void IndicatorSimulator::RequestStop() {
  Signal(stop_fd_);
}

void IndicatorSimulator::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tarvex::test
