// A plug-in's line in the window of the indicator it writes for. A plug-in keeps
// its own private copy of this layer, so its line goes to the program that loaded
// it (exported by the program's executable, link option TARVEX_PROGRAM_EXPORTS in
// CMake), whose output host installed the handler that finds the window.
#pragma once

#include <functional>

using PluginNoteHandler = std::function<void(int instance, const char* text)>;

// Installs this module's handler (the program's output host, or a test);
// returns the one it replaces.
PluginNoteHandler SetPluginNoteHandler(PluginNoteHandler handler);

// Says `text` (one line, without its line end) in the window of indicator
// `instance`: through this module's handler, else the program's, else on
// standard error. Called on the user-interface thread, as every plug-in call is.
void SayInIndicatorWindow(int instance, const char* text);

// The program's entry for the plug-ins it loads.
extern "C" __attribute__((visibility("default"))) void TarvexProgramPluginNote(int instance,
                                                                               const char* text);
