// How a socket learns, on the user-interface thread, that it can be read or
// written. The toolkit layer supplies the host that watches the descriptors in
// its event loop; sockets only say which descriptors and directions they want.
#pragma once

class SocketWatcher {
 public:
  virtual ~SocketWatcher() = default;
  // Called on the user-interface thread while the direction is watched and ready.
  virtual void OnSocketReady(int fd, bool readable, bool writable) = 0;
};

class SocketNotifierHost {
 public:
  virtual ~SocketNotifierHost() = default;
  // Watches `fd` for the directions given (both false: watched for none).
  // Calling it again changes the directions. May be called from inside OnSocketReady.
  virtual void Watch(int fd, bool read, bool write, SocketWatcher* watcher) = 0;
  // Stops every notification for `fd` at once, also one already due; may be
  // called from inside OnSocketReady (the descriptor is closed right after).
  virtual void Unwatch(int fd) = 0;
};

// Installed by the toolkit layer at start-up (tests install their own loop).
// Returns the previous host.
SocketNotifierHost* SetSocketNotifierHost(SocketNotifierHost* host);
SocketNotifierHost* GetSocketNotifierHost();
