#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "../core/system_error.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How soon a stop waiting for a box or dialog to close looks again.
constexpr int kAtRestRetryMs = 50;

// All the handler may touch: it runs on whatever thread the signal hit.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> pipe_write_end{-1};
// Handlers between reading pipe_write_end and their write: the pipe is closed
// only once none is, or the byte could go into a descriptor that took its number.
std::atomic<int> handlers_writing{0};
std::atomic<int> stop_signals_seen{0};
// SIGTERM and SIGINT seen: only a second of these ends at once. A hangup says
// only that the terminal went: a logout sends one right after its SIGTERM, and
// the kernel hands the two over lowest number first, the hangup before.
std::atomic<int> hastening_signals_seen{0};

void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  const bool hastens = signal_number != SIGHUP && hastening_signals_seen.fetch_add(1) > 0;
  if (stop_signals_seen.fetch_add(1) == 0) {
    const auto byte = static_cast<unsigned char>(signal_number);
    handlers_writing.fetch_add(1);
    // One byte into an empty pipe: never blocks, never short.
    if (const int fd = pipe_write_end.load(); fd >= 0) {
      [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    handlers_writing.fetch_sub(1);
  } else if (hastens) {
    static constexpr char kText[] =
        "Tarvex ends at once: a second stop signal came while it was ending.\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
    _exit(StopSignalExitStatus(signal_number));
  }
  errno = saved_errno;
}

// Boxes and dialogs open at the stop are ended unanswered (as their close
// box would), so their loops return to their callers.
void CloseModalWindows() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !w->isModal()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
      dialog->reject();
    } else {
      w->close();
    }
  }
}

}  // namespace

StopSignals::StopSignals(StopHandlers handlers) : handlers_(std::move(handlers)) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = ErrnoText(errno);
    return;
  }
  read_end_ = ends[0];
  write_end_ = ends[1];
  notifier_ = new QSocketNotifier(read_end_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::OnReadable);
  stop_signals_seen = 0;
  hastening_signals_seen = 0;
  pipe_write_end = write_end_;

  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls the signal interrupts go on; the loop hears of it through the pipe.
  action.sa_flags = SA_RESTART;
  for (int signal_number : kStopSignals) {
    struct sigaction before {};
    // A signal ignored from the start stays so: `nohup` keeps the program
    // running when its terminal goes, a background start keeps it from Ctrl+C.
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    if (sigaction(signal_number, &action, nullptr) != 0) {
      error_ = ErrnoText(errno);
      return;
    }
    caught_.push_back(signal_number);
  }
}

StopSignals::~StopSignals() {
  for (int signal_number : caught_) std::signal(signal_number, SIG_DFL);
  // No handler starts from here on; one already running on another thread
  // ends its write within a moment.
  pipe_write_end = -1;
  while (handlers_writing.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete notifier_;
  if (read_end_ >= 0) close(read_end_);
  if (write_end_ >= 0) close(write_end_);
}

void StopSignals::OnReadable() {
  unsigned char byte = 0;
  if (read(read_end_, &byte, 1) != 1) return;
  notifier_->setEnabled(false);
  received_ = byte;
  if (handlers_.heard) handlers_.heard(received_);
  EndWhenAtRest();
}

void StopSignals::EndWhenAtRest() {
  if (ended_) return;
  if (!handlers_.at_rest()) {
    CloseModalWindows();
    QTimer::singleShot(kAtRestRetryMs, this, &StopSignals::EndWhenAtRest);
    return;
  }
  ended_ = true;
  handlers_.end();
}
