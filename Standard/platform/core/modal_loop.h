// The modal loops (message boxes, dialogs) running on the user-interface thread.
// While one runs, its loop delivers messages from inside some handler further
// down the stack; work that frees what such a handler uses waits until none runs.
#pragma once

// Held for the time a modal loop runs.
class ModalLoopScope {
 public:
  ModalLoopScope();
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// How many modal loops are running now, one inside the other.
int ModalLoopsRunning();
