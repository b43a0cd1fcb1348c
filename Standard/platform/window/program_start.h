// Running the program on the window system: the toolkit is started and torn
// down here, so the program's entry needs nothing but its application object.
#pragma once

class CWinApp;

// Sets up the window system, runs `app` (InitInstance, then its message loop
// when that succeeded, then ExitInstance) and returns the exit code.
int RunProgram(int argc, char** argv, CWinApp& app);
