// An indicator that plays weight frames and print tickets, with the framing
// bytes of a device profile, at a steady rate into a descriptor: a pty master,
// a pipe, or a connected socket (LoopbackServer's side of a TCP indicator).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::test {

// The framing bytes of a profile; the defaults are those of the built-in profile.
struct SimFraming {
  std::string frame_start = "\n";
  std::string frame_end = "\r";
  std::string print_start;
  std::string print_end;
};

// A weight frame in the built-in layout: start, the weight right-aligned in 7
// characters (frame positions 1 to 7), blanks, the unit letter at position 16, end.
std::string WeightFrame(const SimFraming& framing, double weight, char unit = 'k');
// A print ticket: print start, the lines each ended by CR LF, print end.
std::string PrintTicket(const SimFraming& framing, const std::vector<std::string>& lines);

// Plays messages in turn on its own thread; the schedule is absolute, so a slow
// write does not stretch the rate.
class IndicatorSimulator {
 public:
  // Does not own `fd`.
  explicit IndicatorSimulator(int fd);
  ~IndicatorSimulator();
  IndicatorSimulator(const IndicatorSimulator&) = delete;
  IndicatorSimulator& operator=(const IndicatorSimulator&) = delete;

  // Plays `messages` round-robin, `count` in all (0: until stopped), `rate_hz`
  // per second (0: as fast as the descriptor takes them).
  void Start(std::vector<std::string> messages, double rate_hz, std::uint64_t count);
  // Stops playing and joins the thread.
  void Stop();
  // Tells the player to stop, without waiting for it (Wait does); safe while
  // another thread waits.
  void RequestStop();
  // Waits until `count` messages have been played (or Stop).
  void Wait();
  std::uint64_t sent() const { return sent_.load(); }
  // errno of a failed write, 0 while all went well.
  int error() const { return error_.load(); }

 private:
  void Run(std::vector<std::string> messages, double rate_hz, std::uint64_t count);

  int fd_;
  int stop_fd_;
  std::thread thread_;
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<int> error_{0};
};

}  // namespace tarvex::test
