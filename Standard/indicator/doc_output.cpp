// Output plug-in host and weight output: empty until that area is built.
#include "indicator/tessmarkdoc.h"

// Completed with the output plug-in host.
void CTessmarkDoc::StartOutput() {}
// Completed with the output plug-in host.
void CTessmarkDoc::AttachSharedOutput() {}
// Completed with the output plug-in host.
void CTessmarkDoc::OnDayCheck() {}
// Completed with the output plug-in host.
void CTessmarkDoc::ReleaseOutput() {}
// Completed with the output plug-in host.
void CTessmarkDoc::LogStableWeight(CRichCtrl&) {}
// Completed with the output plug-in host.
void CTessmarkDoc::LogTimedWeight(CRichCtrl&) {}
