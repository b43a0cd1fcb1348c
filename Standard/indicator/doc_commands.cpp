// Indicator commands, hot key and typing: empty until that area is built.
#include "indicator/tessmarkdoc.h"

// Completed with the indicator commands.
void CTessmarkDoc::SendCommand(int) {}
// Completed with the indicator commands.
void CTessmarkDoc::SendPollRequest() {}
// Completed with the hot key.
void CTessmarkDoc::RegisterIndicatorHotKey() {}
// Completed with the hot key.
void CTessmarkDoc::ReleaseHotKey() {}
// Completed with the keyboard-wedge typing.
void CTessmarkDoc::TypeWedgeString() {}
// Completed with the counting-sample dialog.
void CTessmarkDoc::OnSettingsCount() {}
// Completed with the sound options dialog.
void CTessmarkDoc::OnSettingsSoundOptions() {}
