// The dynamic data exchange calls the program makes, served inside this process.
// String handles are instance-wide and compare without regard to case; a data
// handle owns a copy of its bytes. Conversations with other processes are not
// handled here: a transport installs a DdeAdviseSink and calls the instance's
// callback itself.
#pragma once

#include "../core/wintypes.h"

struct HSZ__;
struct HDDEDATA__;
struct HCONV__;
using HSZ = HSZ__*;
using HDDEDATA = HDDEDATA__*;
using HCONV = HCONV__*;
using ULONG_PTR = std::uintptr_t;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 ULONG_PTR data1, ULONG_PTR data2);

constexpr int CP_WINANSI = 1004;
constexpr UINT CF_TEXT = 1;

// Transaction types.
constexpr UINT XTYP_ADVSTART = 0x1030;
constexpr UINT XTYP_CONNECT = 0x1062;
constexpr UINT XTYP_ADVREQ = 0x2022;
constexpr UINT XTYP_REQUEST = 0x20B0;
constexpr UINT XTYP_EXECUTE = 0x4050;
constexpr UINT XTYP_POKE = 0x4090;
constexpr UINT XTYP_ADVSTOP = 0x8040;

// Instance flags of DdeInitializeA.
constexpr DWORD APPCLASS_STANDARD = 0x00000000;
constexpr DWORD CBF_FAIL_POKES = 0x00010000;
constexpr DWORD CBF_SKIP_REGISTRATIONS = 0x00080000;
constexpr DWORD CBF_SKIP_UNREGISTRATIONS = 0x00100000;

// DdeNameService commands.
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;

// Results of DdeInitializeA and DdeGetLastError.
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;

// *inst must be 0; it receives the new instance's identifier (never 0).
UINT DdeInitializeA(DWORD* inst, PFNCALLBACK callback, DWORD flags, DWORD reserved);
// Ends the instance and frees every string and data handle it still holds.
BOOL DdeUninitialize(DWORD inst);
UINT DdeGetLastError(DWORD inst);

// The same text (any case) gives the same handle again, with one more reference.
HSZ DdeCreateStringHandleA(DWORD inst, const char* text, int codepage);
BOOL DdeFreeStringHandle(DWORD inst, HSZ hsz);
// 0 when both name the same text without regard to case; -1 or 1 orders them
// (a NULL handle before any other).
int DdeCmpStringHandles(HSZ a, HSZ b);
// Copies the text (NUL-terminated, cut to max-1 characters) and returns its
// full length; with a NULL buffer only the length. 0 for an unknown handle.
DWORD DdeQueryStringA(DWORD inst, HSZ hsz, char* buffer, DWORD max, int codepage);

// A new handle owning offset + size bytes, the given bytes copied at offset
// (zeros when data is NULL). The receiver owns it and frees it.
HDDEDATA DdeCreateDataHandle(DWORD inst, const BYTE* data, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT flags);
// Copies at most max bytes from offset on; with a NULL destination returns the
// handle's size. 0 for an unknown handle or an offset past the end.
DWORD DdeGetData(HDDEDATA data, BYTE* dest, DWORD max, DWORD offset);
BOOL DdeFreeDataHandle(HDDEDATA data);

BOOL DdeNameService(DWORD inst, HSZ service, HSZ reserved, UINT command);
// Tells the instance's advise sink that the item of the topic has a new value.
BOOL DdePostAdvise(DWORD inst, HSZ topic, HSZ item);

// Registered format numbers start at 0xC000; a known name (any case) gives its number again.
UINT RegisterClipboardFormatA(const char* name);

// What the conversation layer needs of an instance.
class DdeAdviseSink {
 public:
  virtual ~DdeAdviseSink() = default;
  virtual void OnPostAdvise(DWORD inst, HSZ topic, HSZ item) = 0;
};
// Installs (or with NULL removes) the sink that receives the instance's advises.
BOOL DdeSetAdviseSink(DWORD inst, DdeAdviseSink* sink);
PFNCALLBACK DdeGetCallback(DWORD inst);
// TRUE while the service name is registered on the instance.
BOOL DdeIsServiceRegistered(DWORD inst, HSZ service);
