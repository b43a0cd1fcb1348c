#include "aboutdlg.h"

#include "browser.h"
#include "platform/window/wnd.h"

const char AboutProductName[] = "Halvorik Tarvex Server";
const char AboutVersionText[] = "Version 2.30.1\nCompiled May 24 2017 09:31:41";
const char MakerNameAndAddress[] =
    "Halvorik Weighing Systems\n14 Scale Yard\nMarston Industrial Park";
const char MakerLine[] = "Tarvex is made by Halvorik Weighing Systems";
const char MakerWebAddress[] = "http://www.halvorik.example/";

void OpenMakerWebAddress() {
  (void)OpenInBrowser(MakerWebAddress, SW_SHOW);
}
