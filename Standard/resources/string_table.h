// Lookup in the program's string table (message texts and WinSock error texts).
#pragma once

struct StringResource {
  unsigned id;
  const char* text;
};

// The text of string `id`, or "" when the table has no such entry.
const char* LoadStringResource(unsigned id);
const StringResource* StringTableBegin();
const StringResource* StringTableEnd();
