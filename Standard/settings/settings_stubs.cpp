// Temporary bodies so the records link while their files are written.
#include "appconfig.h"
#include "controlstring.h"
#include "devprofile.h"
#include "indsettings.h"
#include "wtval.h"

double ConvertWeight(double, BYTE, BYTE) {
  return 0.0;
}
double CWtVal::GetRounded(BYTE, double) const {
  return 0.0;
}
BOOL CWtVal::IsOnStep(BYTE, double) const {
  return FALSE;
}
CWtVal CWtVal::operator-(const CWtVal& r) const {
  return CWtVal(Value - r.Value, Unit);
}
void CWtVal::Serialize(CArchive&) {}
BYTE DecodeControlString(const CString&, BYTE*) {
  return 0;
}
int DecodeControlStringInto(const CString&, BYTE*, std::size_t) {
  return 0;
}
void CAppConfig::Load() {}
BOOL CAppConfig::Save() {
  return FALSE;
}
void CAppConfig::Serialize(CArchive&) {}
CString CAppConfig::FileName() {
  return {};
}
CCaptureSettings::CCaptureSettings() : StableStartRow(5), TimedStartRow(5), PrintStartRow(5) {}
void CCaptureSettings::Serialize(CArchive&) {}
void CSoundTrigger::Serialize(CArchive&) {}
void CSoundSettings::Serialize(CArchive&) {}
CIndSettings::CIndSettings() {}
void CIndSettings::Load(int) {}
BOOL CIndSettings::Save(int) {
  return FALSE;
}
void CIndSettings::Serialize(CArchive&) {}
CString CIndSettings::FileName(int) {
  return {};
}
void CDevProfileItem::Serialize(CArchive&) {}
CDevProfile::CDevProfile() {}
void CDevProfile::Load(const char*) {}
void CDevProfile::Serialize(CArchive&) {}
void CDevProfile::Compile(DevProfileBlock&) const {}
CString CDevProfile::FileName(const CString&) {
  return {};
}
