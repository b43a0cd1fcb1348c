// tarvex-sim: a serial weighing indicator on a pseudo-terminal, for trying
// Tarvex without a scale. Prints the port's path (and links it where asked),
// then sends weight frames, and print tickets when asked, until interrupted.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/indicator_simulator.h"

namespace {

// On standard output when asked for, beside the error otherwise.
void Usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: tarvex-sim [--link PATH] [--rate FRAMES_PER_SECOND] [--count N]\n"
               "                  [--weight MAX] [--unit LETTER] [--frame-start BYTES]\n"
               "                  [--frame-end BYTES] [--print-start BYTES --print-end BYTES\n"
               "                  --ticket-every N]\n"
               "BYTES are written as in a device profile: %%0D is the byte 0x0D.\n");
}

// "%0A" is one byte in hex; every other character stands for itself.
std::string DecodeBytes(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
        std::isxdigit(static_cast<unsigned char>(p[2]))) {
      out += static_cast<char>(std::strtol(std::string(p + 1, 2).c_str(), nullptr, 16));
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}

// A lorry driving on, standing, driving off: rising, steady, falling, empty.
std::vector<std::string> WeighingCycle(const tarvex::test::SimFraming& framing, double max,
                                       char unit, int ticket_every) {
  std::vector<double> weights;
  for (int i = 0; i < 4; ++i) weights.push_back(0);
  for (int i = 1; i <= 5; ++i) weights.push_back(max * i / 5);
  for (int i = 0; i < 10; ++i) weights.push_back(max);
  for (int i = 4; i >= 0; --i) weights.push_back(max * i / 5);
  std::vector<std::string> messages;
  int ticket = 1;
  for (size_t i = 0; i < weights.size(); ++i) {
    messages.push_back(tarvex::test::WeightFrame(framing, weights[i], unit));
    if (ticket_every > 0 && (i + 1) % static_cast<size_t>(ticket_every) == 0) {
      char line[64];
      std::snprintf(line, sizeof line, "GROSS %10.0f %c", weights[i], unit);
      messages.push_back(
          tarvex::test::PrintTicket(framing, {"TICKET " + std::to_string(ticket++), line}));
    }
  }
  return messages;
}

}  // namespace

int main(int argc, char** argv) {
  std::string link;
  double rate = 2;
  unsigned long long count = 0;
  double max = 24500;
  char unit = 'k';
  int ticket_every = 0;
  tarvex::test::SimFraming framing;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    // Named before its value is looked for: a wrong one alone at the end is
    // said as wrong, not as missing its value.
    static const char* const kOptions[] = {
        "--link",        "--rate",      "--count",       "--weight",    "--unit",
        "--frame-start", "--frame-end", "--print-start", "--print-end", "--ticket-every"};
    if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) {
      std::fprintf(stderr, "tarvex-sim: %s %s\n",
                   arg.rfind("--", 0) == 0 ? "unknown option" : "unexpected argument", arg.c_str());
      Usage();
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tarvex-sim: %s needs a value\n", arg.c_str());
      Usage();
      return 2;
    }
    const char* value = argv[++i];
    if (arg == "--link")
      link = value;
    else if (arg == "--rate")
      rate = std::atof(value);
    else if (arg == "--count")
      count = std::strtoull(value, nullptr, 10);
    else if (arg == "--weight")
      max = std::atof(value);
    else if (arg == "--unit")
      unit = value[0];
    else if (arg == "--frame-start")
      framing.frame_start = DecodeBytes(value);
    else if (arg == "--frame-end")
      framing.frame_end = DecodeBytes(value);
    else if (arg == "--print-start")
      framing.print_start = DecodeBytes(value);
    else if (arg == "--print-end")
      framing.print_end = DecodeBytes(value);
    else
      ticket_every = std::atoi(value);
  }
  if (ticket_every > 0 && framing.print_start.empty()) {
    std::fprintf(stderr, "tarvex-sim: --ticket-every needs --print-start\n");
    return 2;
  }

  // Signals are taken synchronously by the main thread; blocked before the path
  // is printed (and before any thread starts), so a stop that follows the path
  // at once still removes the link. SIGUSR1 is the player's own "done".
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "tarvex-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  // Nobody may read the port for hours: a write to a full pty must wait in
  // poll, beside the stop, never inside write() where no stop reaches it.
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave, TCSANOW, &tio);
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(name, link.c_str()) != 0) {
      std::fprintf(stderr, "tarvex-sim: cannot link %s to %s: %s\n", link.c_str(), name,
                   std::strerror(errno));
      return 1;
    }
  }
  std::printf("%s\n", name);
  std::fflush(stdout);

  tarvex::test::IndicatorSimulator player(master);
  player.Start(WeighingCycle(framing, max, unit, ticket_every), rate, count);
  // The player ends by its count or a failed write; a signal ends it sooner.
  std::thread watcher([&player] {
    player.Wait();
    ::kill(::getpid(), SIGUSR1);
  });
  int received = 0;
  sigwait(&signals, &received);
  if (received != SIGUSR1) player.RequestStop();
  watcher.join();
  int status = 0;
  if (player.error() != 0) {
    std::fprintf(stderr, "tarvex-sim: writing failed: %s\n", std::strerror(player.error()));
    status = 1;
  }
  if (!link.empty()) ::unlink(link.c_str());
  ::close(slave);
  ::close(master);
  return status;
}
