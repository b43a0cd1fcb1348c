// Text and paths between the program's 8-bit strings and the office's UTF-16.
#pragma once

#include <rtl/ustring.hxx>

#include "../../core/cstring.h"

// UTF-8 when the bytes are valid UTF-8, else Windows-1252 (the older program's
// code page), so every byte reaches the office as some character.
rtl::OUString ToOffice(const char* text);
CString FromOffice(const rtl::OUString& text);
// The file URL of a local path; relative paths are taken from the working folder.
rtl::OUString FileUrl(const char* path);
