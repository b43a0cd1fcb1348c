// Closing and reopening every indicator after an output plug-in failed to take
// a print capture. The parser only asks for it: the close runs later from the
// message loop, when no parse or view handler is still inside a document.
#pragma once

#include "platform/core/wintypes.h"

class CWnd;

// Queues RestartIndicators behind the messages already posted, through the
// window system that carries `any_window` (or else the main window's); FALSE
// when neither has one. Delivered while the program is not at rest
// (ProgramAtRest), it waits and runs once it is. A restart queued and not yet run covers a second
// request (TRUE).
BOOL PostIndicatorRestart(CWnd* any_window);
// Logs, closes all documents, waits 3 seconds, logs, and has the configured
// indicators opened again with fresh documents (command 11000 to the main window).
void RestartIndicators();
