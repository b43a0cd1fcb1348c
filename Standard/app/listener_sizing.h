// The program's two listeners sized to the descriptors it may open.
#pragma once

// Sizes the network server's and the DDE service's caps to the limit of open
// files the program runs under (platform/core/listener_caps.h); a limit too
// small even for the program's own needs is said on standard error and in the
// log. Once at start, after the logger is made and before either listens.
// Sets the DDE service's cap and returns the clients the network server is to
// serve at once, for its start.
int SizeListenersToOpenFileLimit();
