#include "support/pty_modem_lines.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tarvex::test {

struct ScopedModemLines::Shared {
  std::mutex mutex;
  DWORD status = 0;
  std::vector<int> change_fds;  // one eventfd per open port
};

namespace {

class SharedModemLines : public ModemLineSource {
 public:
  explicit SharedModemLines(std::shared_ptr<ScopedModemLines::Shared> shared)
      : shared_(std::move(shared)), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::lock_guard lock(shared_->mutex);
    shared_->change_fds.push_back(fd_);
  }
  ~SharedModemLines() override {
    std::lock_guard lock(shared_->mutex);
    auto& fds = shared_->change_fds;
    fds.erase(std::remove(fds.begin(), fds.end(), fd_), fds.end());
    ::close(fd_);
  }
  bool Get(DWORD* status, int*) override {
    std::lock_guard lock(shared_->mutex);
    *status = shared_->status;
    return true;
  }
  int ChangeFd() const override { return fd_; }

 private:
  std::shared_ptr<ScopedModemLines::Shared> shared_;
  int fd_;
};

}  // namespace

ScopedModemLines::ScopedModemLines(DWORD initial) : shared_(std::make_shared<Shared>()) {
  shared_->status = initial;
  previous_ = SetModemLineSourceFactory(
      [shared = shared_](int) { return std::make_unique<SharedModemLines>(shared); });
}

ScopedModemLines::~ScopedModemLines() {
  SetModemLineSourceFactory(std::move(previous_));
}

void ScopedModemLines::Set(DWORD status) {
  std::lock_guard lock(shared_->mutex);
  shared_->status = status;
  for (int fd : shared_->change_fds) {
    std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
  }
}

}  // namespace tarvex::test
