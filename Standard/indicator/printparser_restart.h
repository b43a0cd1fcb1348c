// Closing and reopening every indicator after an output plug-in failed to take
// a print capture. The parser only asks for it: the close runs later from the
// message loop, when no parse or view handler is still inside a document.
#pragma once

#include "platform/core/wintypes.h"

class CWnd;

// TRUE while a message box or dialog runs its loop, or a plug-in call runs:
// a restart would free documents, and a program check could end an office or
// call into a plug-in's module, that a handler further down still uses.
bool RestartMustWait();

// Queues RestartIndicators behind the messages already posted, through the
// window system that carries `any_window` (or else the main window's); FALSE
// when neither has one. Delivered while RestartMustWait(), it waits and runs
// once that no longer holds. A restart queued and not yet run covers a second
// request (TRUE).
BOOL PostIndicatorRestart(CWnd* any_window);
// Logs, closes all documents, waits 3 seconds, logs, and has the configured
// indicators opened again with fresh documents (command 11000 to the main window).
void RestartIndicators();
