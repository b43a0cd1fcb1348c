// Line rates through the kernel's arbitrary-rate interface (termios2 with
// BOTHER), so a rate outside the termios speed table, such as 56700, reaches
// the device. Kept apart: the kernel's termios2 header and the C library's
// termios.h cannot be included together.
#pragma once

namespace tarvex::serial {

// Sets `rate` for input and output on the open terminal `fd` and reads it back.
// Returns 0, or the errno of the failing call; EINVAL when the device keeps
// another rate because it cannot make this one.
int SetLineRate(int fd, unsigned rate);
// The output rate the kernel keeps for `fd`; 0 when it cannot be read.
unsigned LineRate(int fd);

}  // namespace tarvex::serial
