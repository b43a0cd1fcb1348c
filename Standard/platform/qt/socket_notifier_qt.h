// The socket notifier host of the Qt event loop: each watched descriptor gets
// a read and a write QSocketNotifier, whose activations reach the socket on
// the user-interface thread.
#pragma once

#include "../net/socket_notifier.h"

// Creates the host and installs it with SetSocketNotifierHost; called once at
// start-up on the user-interface thread, after the QApplication exists.
void InstallQtSocketNotifierHost();
// Removes and frees it again (before the QApplication goes).
void RemoveQtSocketNotifierHost();
