// The program's two listeners sized to the descriptors it may open.
#pragma once

// Sets the network server's and the DDE service's caps from the limit of open
// files the program runs under (platform/core/listener_caps.h); a limit too
// small even for the program's own needs is said on standard error and in the
// log. Once at start, after the logger is made and before either listens.
void SizeListenersToOpenFileLimit();
