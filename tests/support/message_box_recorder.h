// Records every message box while alive and answers with a scripted button.
#pragma once

#include <mutex>
#include <vector>

#include "platform/core/messagebox.h"

namespace tarvex::test {

class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = IDOK) : answer_(answer) {
    previous_ = SetMessageBoxHook([this](const MessageBoxCall& call) {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
      return answer_;
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxHook(std::move(previous_)); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<MessageBoxCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void set_answer(int answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxCall> calls_;
  int answer_;
  MessageBoxHandler previous_;
};

}  // namespace tarvex::test
