// A stop from outside the program: SIGTERM (a logout, a service stop, kill),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (its terminal went away). The
// handler does nothing but write the signal's number into a pipe; the message
// loop reads it there and ends the program once its own loop is the innermost
// one, so the end never runs inside a box or dialog whose caller is still on
// the stack. A second SIGTERM or SIGINT, while the first stop's end still runs
// (or hangs), ends the process at once; SIGHUP never does, nor counts as the
// first of two: a logout sends it together with its SIGTERM.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "../core/cstring.h"

class QSocketNotifier;

// The exit status after a second stop signal: 128 + its number, as a shell
// shows an end by a signal.
constexpr int StopSignalExitStatus(int signal_number) {
  return 128 + signal_number;
}

// What a stop does; each runs on the user-interface thread.
struct StopHandlers {
  // At once when the loop has read the first signal (its number).
  std::function<void(int)> heard;
  // Whether the program's own message loop runs with no box or dialog looping
  // above it.
  std::function<bool()> at_rest;
  // Ends the program as the user's Exit does, asking nothing; runs once.
  std::function<void()> end;
};

class StopSignals : public QObject {
 public:
  // Boxes and dialogs still open when the signal is heard are closed
  // unanswered, until the loop is at rest and `end` runs.
  explicit StopSignals(StopHandlers handlers);
  // Gives the signals it caught their default actions back.
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Empty while the signals are caught, else why they are not.
  const CString& Error() const { return error_; }
  // The first stop signal read from the pipe, 0 while none came.
  int Received() const { return received_; }

 private:
  void OnReadable();
  void EndWhenAtRest();

  StopHandlers handlers_;
  int read_end_ = -1;
  int write_end_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<int> caught_;
  int received_ = 0;
  bool ended_ = false;
  CString error_;
};
