// Finding and watching the windows and processes of the spreadsheet applications
// this program started through automation. Those offices are the only foreign
// programs it looks for, so only their document windows are known here.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "../core/wintypes.h"
#include "../window/shellapi.h"

constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr DWORD PROCESS_ALL_ACCESS = 0x1FFFFF;

// The window class the spreadsheet's document windows answer to.
constexpr const char kSpreadsheetWindowClass[] = "XLMain";

// The newest document window of a running office when `class_name` is "XLMain"
// and `title` is NULL or equals its caption; NULL otherwise.
HWND FindWindowA(const char* class_name, const char* title);
// TRUE while `wnd` is a document window that has not been closed. A window whose
// office died cannot be asked and keeps its last known state: that the process
// is gone is what OpenProcess tells.
BOOL IsWindow(HWND wnd);
// The office process of `wnd` into *process_id; returns its thread (the process's
// main thread); 0 for an unknown window.
DWORD GetWindowThreadProcessId(HWND wnd, DWORD* process_id);
// A handle on a running process (waitable: signalled when it ends); NULL when no
// such process runs.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id);
// FALSE once the process's main thread has ended (a zombie, or going), though
// its parent has not collected it yet; FALSE too for no such process.
bool ProcessRunning(pid_t pid);
// How many document windows are known: the open ones and the newest closed ones.
size_t KnownOfficeWindows();
// Posts to a window: a document window takes WM_SYSCOMMAND SC_MINIMIZE,
// SC_MAXIMIZE and SC_RESTORE; other windows take their messages as usual.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
