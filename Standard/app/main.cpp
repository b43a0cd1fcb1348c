// The program's entry: its one application object on the window system.
#include "platform/window/program_start.h"
#include "tessmark_app.h"

CTessmarkApp theApp;

int main(int argc, char** argv) {
  return RunProgram(argc, argv, theApp);
}
