// The dynamic data exchange calls the program makes. String handles are
// instance-wide and compare without regard to case; a data handle owns a copy
// of its bytes. A registered service name is also served to other processes of
// the user, over a socket per service (docs/dde-protocol.md), while a socket
// notifier host (the event loop) is installed: their transactions reach the
// instance's callback on that loop's thread. The client calls (DdeConnect,
// DdeClientTransaction) reach services of other processes the same way.
#pragma once

#include <vector>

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
constexpr UINT XTYP_ADVDATA = 0x4010;
constexpr UINT XTYP_DISCONNECT = 0x00C2;

// Acknowledgement bits of a transaction's result.
constexpr DWORD DDE_FACK = 0x8000;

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
constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_SERVER_DIED = 0x400E;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;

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
// All of the handle's bytes into `out`, resized to them (it keeps its capacity
// for the next); FALSE, and `out` empty, for an unknown handle.
BOOL DdeCopyData(HDDEDATA data, std::vector<BYTE>& out);

// Registering also listens for other processes when an event loop is there;
// FALSE (DMLERR_SYS_ERROR, the reason on standard error) when another process
// serves the name already or the socket cannot be made.
BOOL DdeNameService(DWORD inst, HSZ service, HSZ reserved, UINT command);
// Tells the instance's advise sink that the item of the topic has a new value.
BOOL DdePostAdvise(DWORD inst, HSZ topic, HSZ item);

// Registered format numbers start at 0xC000; a known name (any case) gives its number again.
UINT RegisterClipboardFormatA(const char* name);
// The registered name of a format (cut to max-1 characters); its full length, 0 for an unknown one.
int GetClipboardFormatNameA(UINT format, char* buffer, int max);

// Client side. The context is accepted and not used.
struct CONVCONTEXT;
// Opens a conversation with the process that serves the service, on the topic;
// NULL with DMLERR_NO_CONV_ESTABLISHED when nobody serves it or the server
// refuses, with DMLERR_DATAACKTIMEOUT when within 5 seconds the server did not
// answer or (its queue of waiting connections full) did not take the connection,
// with DMLERR_SERVER_DIED when it closed the connection without an answer (a
// service that holds as many conversations as it takes does so).
HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conv);
// XTYP_REQUEST returns a data handle that the caller frees; XTYP_ADVSTART,
// XTYP_ADVSTOP and XTYP_EXECUTE (data, size) return TRUE as a handle when the
// server acknowledged them. 0 with DMLERR_NOTPROCESSED when the server refused,
// a time-out's error when it did not answer within timeout_ms (the conversation
// is then ended), DMLERR_SERVER_DIED when it went away.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conv, HSZ item, UINT format,
                              UINT type, DWORD timeout_ms, DWORD* result);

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

// The client's message loop: hands the advise data that came for the
// instance's conversations to its callback (XTYP_ADVDATA; the handle lives
// during the call), and a server's leaving as XTYP_DISCONNECT, after which the
// conversation is gone. Waits up to timeout_ms (INFINITE: no limit) when
// nothing is waiting. FALSE once the instance has no conversation left.
BOOL DdePumpAdvises(DWORD inst, DWORD timeout_ms);
// TRUE when some process listens for the service's conversations.
BOOL DdeServiceServed(DWORD inst, HSZ service);
