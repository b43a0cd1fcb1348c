// How soon a thread runs once its wait ends.
#pragma once

// Asks the scheduler for the shortest time slice for the calling thread. A
// thread that spends its life waiting for a port, a socket or its message
// queue and then works for a few microseconds is then let run as soon as its
// wait ends, ahead of a long-running process on the same processor, instead of
// waiting until that process's slice is used up (milliseconds); the thread's
// share of the processor stays the same. The stand-in for the boost a Windows
// thread gets when its wait ends. 0, or the errno when the kernel refuses
// (one without custom slices), which changes nothing else.
int AskForShortSlices();
