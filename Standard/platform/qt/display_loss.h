// The display going away (the X server ended, a logout that takes the display
// first): the toolkit then ends the process at once, after a warning about the
// broken connection. That warning is the last moment the program runs with
// everything still in place, so the end is run from there.
#pragma once

#include <functional>

// Has `end` run once, on the user-interface thread, when the connection to the
// X display is found broken as the toolkit warns of it. Nothing happens on a
// platform without X (offscreen).
void EndWhenDisplayGoes(std::function<void()> end);
