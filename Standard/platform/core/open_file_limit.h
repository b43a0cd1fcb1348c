// The process's limit on open descriptors.
#pragma once

#include <cstdint>

// Raises the soft limit on open descriptors to the hard limit, so the
// indicators, their files, the output server's clients and the toolkit never
// compete for the 1,024 a session usually starts a program with. 0, or the
// errno of the failure.
int RaiseOpenFileLimit();

// The soft limit on open descriptors the process runs under; the largest
// number for none.
std::uint64_t OpenFileLimit();
