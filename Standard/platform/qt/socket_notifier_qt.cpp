#include "socket_notifier_qt.h"

#include <QObject>
#include <QSocketNotifier>
#include <map>

namespace {

class QtSocketNotifierHost : public SocketNotifierHost {
 public:
  ~QtSocketNotifierHost() override {
    for (auto& [fd, entry] : entries_) {
      delete entry.read;
      delete entry.write;
    }
  }

  void Watch(int fd, bool read, bool write, SocketWatcher* watcher) override {
    Entry& entry = entries_[fd];
    entry.watcher = watcher;
    if (!entry.read) entry.read = Make(fd, QSocketNotifier::Read);
    if (!entry.write) entry.write = Make(fd, QSocketNotifier::Write);
    entry.read->setEnabled(read);
    entry.write->setEnabled(write);
  }

  void Unwatch(int fd) override {
    auto it = entries_.find(fd);
    if (it == entries_.end()) return;
    // Possibly inside one of these notifiers' own activation: disabled now,
    // freed once the event loop is back.
    for (QSocketNotifier* n : {it->second.read, it->second.write}) {
      n->setEnabled(false);
      n->deleteLater();
    }
    entries_.erase(it);
  }

 private:
  struct Entry {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    SocketWatcher* watcher = nullptr;
  };

  QSocketNotifier* Make(int fd, QSocketNotifier::Type type) {
    auto* n = new QSocketNotifier(fd, type);
    n->setEnabled(false);
    QObject::connect(n, &QSocketNotifier::activated, [this, n, fd, type] {
      auto it = entries_.find(fd);
      // A notifier already handed to deleteLater, or one of an earlier socket on this number.
      if (it == entries_.end() || (it->second.read != n && it->second.write != n)) return;
      it->second.watcher->OnSocketReady(fd, type == QSocketNotifier::Read,
                                        type == QSocketNotifier::Write);
    });
    return n;
  }

  std::map<int, Entry> entries_;
};

QtSocketNotifierHost* installed = nullptr;

}  // namespace

void InstallQtSocketNotifierHost() {
  if (installed) return;
  installed = new QtSocketNotifierHost;
  SetSocketNotifierHost(installed);
}

void RemoveQtSocketNotifierHost() {
  if (!installed) return;
  if (GetSocketNotifierHost() == installed) SetSocketNotifierHost(nullptr);
  delete installed;
  installed = nullptr;
}
