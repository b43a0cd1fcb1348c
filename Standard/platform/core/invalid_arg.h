// The exception a library routine raises for an argument it cannot take.
#pragma once

#include <stdexcept>

// Derived from the standard type so that a handler in another loaded module
// (a plug-in throws it, the program catches it) recognises it: the standard
// library's type identity is shared by every module of the process.
class CInvalidArgException : public std::invalid_argument {
 public:
  CInvalidArgException() : std::invalid_argument("An invalid argument was encountered.") {}
};

[[noreturn]] inline void AfxThrowInvalidArgException() {
  throw CInvalidArgException();
}
