// Listing a folder by a file-name pattern, as the Windows find calls do: '*'
// and '?' are the wildcards and names match without regard to case.
#pragma once

#include "../core/wintypes.h"

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
// A pipe, socket or device node: no file to read.
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
// A symbolic link: listed as the link itself, never as what it points at.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[260];  // names that do not fit are not listed
};

// `path` is a folder and a pattern ("/data/scale/*.DAT"); a path without '/'
// searches the current folder. nullptr when nothing matches or the folder cannot be read.
HANDLE FindFirstFileA(const char* path, WIN32_FIND_DATAA* found);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* found);
BOOL FindClose(HANDLE find);
BOOL DeleteFileA(const char* path);

// TRUE when `name` matches `pattern`; '*' stands for any run of characters,
// '?' for any one, and letters match without regard to case.
bool MatchesFilePattern(const char* pattern, const char* name);
