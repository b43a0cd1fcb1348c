#include "tessmark_app.h"

int CTessmarkApp::CommDisabled = 0;
int CTessmarkApp::NewIndicatorIndex = 0;

CString AppName = "Tarvex";
CString ProgramFolder;
CString DataFolder;
HANDLE InstanceMutex = nullptr;
