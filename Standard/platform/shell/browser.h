// The desktop's default web browser, offered the way the program asks for it:
// as two keys of a registry with the classes of documents, and a call that
// starts a command line.
//
// Under HKEY_CLASSES_ROOT two kinds of key exist:
//   ".htm"                        default value: the class of web pages, which
//                                 is the desktop entry id of the default browser
//                                 ("firefox-esr.desktop"), or "BROWSER" when only
//                                 $BROWSER names one;
//   "<class>\shell\open\command"  default value: that browser's command line, the
//                                 entry's Exec line or the first $BROWSER entry.
// The default browser is the first entry for x-scheme-handler/http, then for
// text/html, in the desktop's mimeapps.list files, whose desktop entry exists.
#pragma once

#include <string>
#include <vector>

#include "../core/cstring.h"
#include "../core/wintypes.h"

struct HKEY__;
using HKEY = HKEY__*;
inline HKEY const HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr DWORD KEY_QUERY_VALUE = 0x0001;

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD options, DWORD access, HKEY* result);
// The default value of `key` (or of its sub-key `sub_key` when given), with
// its end marker; *size is the buffer's size in, the bytes needed out.
LONG RegQueryValueA(HKEY key, const char* sub_key, char* value, LONG* size);
LONG RegCloseKey(HKEY key);

// Starts the program of `command_line` on its own (its own session; the
// program does not wait for it). Words are split at blanks outside double
// quotes; inside quotes a backslash escapes '"', '`', '$' and '\'. Returns
// a value above 31 when the program started, else 0 (empty command), 2 (no
// such program) or another code of 31 or below.
UINT WinExec(const char* command_line, UINT show);

// The pieces, for tests and for anyone who needs only one of them.
std::vector<std::string> SplitCommandLine(const char* command_line);
// Desktop entry id of the default browser, "BROWSER" for $BROWSER, "" for none.
CString DefaultBrowserClass();
// Command line of a class that DefaultBrowserClass can return; "" when unknown.
CString BrowserClassCommand(const char* browser_class);
