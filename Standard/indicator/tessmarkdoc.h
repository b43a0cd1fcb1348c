// One indicator: its settings, compiled profile, connection, frame assembly,
// parser state, DDE topic and items, and output binding. Every member lives
// here; each area implements its own operations in its own doc_*.cpp file.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/tessmarkview_ids.h"
#include "dde/ddeitem.h"
#include "indicator/frame_handover_queue.h"
#include "platform/core/cstring.h"
#include "platform/core/system_error.h"
#include "platform/core/wintypes.h"
#include "platform/dde/ddeml.h"
#include "platform/sync/critical_section.h"
#include "platform/window/wnd.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"
#include "settings/wtval.h"

class CComm;
class CTermSocket;
class CCapDll;
class CSampleDlg;
class CTessmarkView;
class CRichCtrl;
class CWinThread;
class CTessmarkDoc;

// What the serial reader thread is started with; a document member, so it lives
// as long as the thread.
struct CommThreadParam {
  CComm* Comm = nullptr;
  CTessmarkDoc* Doc = nullptr;
};

// What the ping and watch threads work on (doc_tcp.cpp, doc_watch.cpp): their
// own copies, shared with the thread, so a thread never reaches a freed document.
struct PingThreadState;
struct WatchThreadState;

// The frame assembler's state and its hand-over to the parsers. Kept apart from
// the document so that the cutting of a byte stream can be driven and observed
// on its own; the document derives from it, so these members are the document's.
//
// Completed frames wait in a fixed queue (FrameHandOverQueue) until the message
// posted for each is handled, so several frames completed before the
// user-interface thread parses (one read holding many frames, a busy thread)
// each reach their parser with their own bytes. FrameBuffer is the parsers'
// view of the current frame and belongs to the user-interface thread: a take
// or a direct capture fills it, the parser copies it out.
class CFrameAssembler {
 public:
  static constexpr int kBufferSize = 512;
  // A frame handed on holds at most this many bytes: with its NUL and the one
  // byte more that the parsers copy out it fills kBufferSize.
  static constexpr int kMaxFrameLen = kBufferSize - 2;
  static_assert(FrameHandOverQueue::kSlotSize == kBufferSize);

  enum : int { Hunting = 0, CollectingFrame = 1, CollectingCapture = 2 };

  CFrameAssembler();
  virtual ~CFrameAssembler();
  CFrameAssembler(const CFrameAssembler&) = delete;
  CFrameAssembler& operator=(const CFrameAssembler&) = delete;

  // Cuts `count` bytes (nothing when count < 1) into frames and captures by the
  // framing fields of `profile`. Safe to call from one reader thread while the
  // user-interface thread runs TakeTimedOutCapture and TakeFrame.
  void Assemble(const DevProfileBlock& profile, const BYTE* bytes, int count);
  // Ends a capture still being collected, placing it in FrameBuffer for the
  // direct call of the print parser that follows; returns its length + 1, or 0
  // when no capture was being collected. User-interface thread.
  int TakeTimedOutCapture();

  // Queues a completed frame (msg WM_COMM_FRAME) or capture (WM_COMM_PRINT_FRAME)
  // of `length` bytes for the message about to be posted; returns what that
  // message carries (length + 1), or 0 when the frame was dropped because the
  // queue is full (see FrameHandOverQueue).
  int QueueFrame(UINT msg, const BYTE* bytes, int length);
  // The parsers' take: the frame that message (`msg`, `handed_on`) or a direct
  // capture call stands for, into FrameBuffer. FALSE when it has none.
  // With `dropped_captures`, also takes what TakeDroppedCaptures would.
  // User-interface thread.
  BOOL TakeFrame(UINT msg, int handed_on, int* dropped_captures = nullptr);
  // A capture handed to the print parser by a direct call (the capture time-out,
  // a watched file): `length` bytes (cut to kBufferSize - 1) and a NUL into
  // FrameBuffer, kept for the call that carries `handed_on`. User-interface thread.
  void PutDirectCapture(const BYTE* bytes, int length, int handed_on);
  // Captures dropped because the queue held only captures, since the last call.
  int TakeDroppedCaptures();
  // Captures dropped for passing kMaxFrameLen bytes without their end character
  // since the last call; the next such drop is announced (ReportOverlongCaptures)
  // once OverlongReportInterval has passed. User-interface thread.
  int TakeOverlongCaptures();
  // Frames waiting in the queue; with a message, those of that kind.
  int QueuedFrames(UINT msg = 0);

  int FrameState = Hunting;
  BYTE RecvBuffer[kBufferSize] = {};
  int RecvIndex = 0;
  BYTE FrameBuffer[kBufferSize] = {};
  // Guards the hand-over queue, FrameBuffer, and the assembler state across each step.
  CRITICAL_SECTION FrameLock;
  // 0 while a print capture is being collected and parsed; read by the poll timer.
  std::atomic<int> CaptureIdle{1};
  // At most one announcement of overlong captures in this time: a line on the
  // wrong baud rate would otherwise fill the window with it.
  std::chrono::milliseconds OverlongReportInterval{60000};

 protected:
  // Hand-over of a completed frame (WM_COMM_FRAME) or capture (WM_COMM_PRINT_FRAME)
  // with its length + 1; the queue already holds it. Called without FrameLock.
  virtual void HandOverFrame(UINT msg, int length_plus_one) = 0;
  // A print capture has begun and wants the one-shot time-out armed.
  virtual void ArmCaptureTimeout(UINT period_ms) = 0;
  // Overlong captures were dropped and want saying (TakeOverlongCaptures);
  // FALSE when that cannot be arranged now. Called without FrameLock.
  virtual BOOL ReportOverlongCaptures() { return FALSE; }
  // Takes back the frame of the last hand-over, whose message could not be
  // posted: no message would ever take it.
  void WithdrawHandOver();

 private:
  // Ends the collected bytes with a NUL and queues them, under FrameLock;
  // returns length + 1, or 0 when dropped.
  int CloseInto(UINT msg, int length);
  // QueueFrame with FrameLock held.
  int QueueLocked(UINT msg, const BYTE* bytes, int length);

  FrameHandOverQueue hand_over_;
  // A direct capture waits in FrameBuffer for the call carrying direct_handed_on_.
  bool direct_waiting_ = false;
  int direct_handed_on_ = 0;
  int dropped_captures_ = 0;
  int overlong_captures_ = 0;
  // An announcement is on its way, or when the last one was taken.
  bool overlong_reported_ = false;
  std::chrono::steady_clock::time_point overlong_taken_{};
};

// The 256-byte buffer every TCP document reads into, on the user-interface thread.
constexpr int kSocketReadBufferSize = 256;
extern BYTE SocketReadBuffer[kSocketReadBufferSize];

// Types `text` into whatever has the keyboard focus, each character as itself
// (CR, TAB, BS and ESC as the Enter, Tab, BackSpace and Escape keys; other
// control characters have no key and are left out); returns the number of key
// events that went in (doc_hotkey.cpp).
int TypeString(const char* text);

// Days since 30 December 1899 of the given date, as the day stamp counts them.
double DayNumberOfDate(int year, int month, int day);

// The timed-capture period in ms of `count` of `unit` (0 ms, 1 s, 2 min, 3 h;
// any other unit counts seconds). A period of 0 gives the shortest timer
// period; a negative count, or a period past 32 bits, the longest.
UINT TimedCapturePeriod(int count, int unit);

class CTessmarkDoc : public CDocument, public CFrameAssembler {
 public:
  static constexpr int kItemSlots = DdeItemCount;  // 14
  // The platforms a weight frame carries besides the weight.
  static constexpr int kPlatformCount = DevProfileBlock::kPlatformCount;  // 3

  CTessmarkDoc();
  ~CTessmarkDoc() override;

  // --- document and start (doc_start.cpp, doc_title.cpp) -------------------------
  // Documents are never stored.
  void Serialize(CArchive& ar) override { (void)ar; }
  BOOL OnNewDocument() override;
  void OnCloseDocument() override;
  BOOL Start();
  BOOL StartCommunications();
  // The connection a port text selects: "TCP/IP" ConnTcp, "File" ConnFile (any
  // case), anything else ConnSerial (the text names the serial port).
  static int ConnTypeOf(const char* port);
  void UpdateTitle();
  // 'N', 'O', 'E' for parity codes 0, 1, 2 and 'X' for any other (no parity on the line).
  static char ParityLetter(int parity);
  // The first view, or NULL when the document has none. For the user-interface
  // thread; other threads reach the view only through the three calls below.
  CView* GetFirstView();
  // Posts to / arms a timer on the first view, with the view kept alive for the
  // duration of the call; what has no view goes nowhere. Any thread; worker
  // threads use these rather than holding a view pointer of their own.
  BOOL PostToView(UINT msg, WPARAM wp, LPARAM lp = 0);
  BOOL SetViewTimer(UINT_PTR id, UINT elapse_ms);
  BOOL KillViewTimer(UINT_PTR id);
  BOOL IsNewDay();

  // --- serial port and reader thread (doc_serial.cpp) -----------------------------
  void OpenSerialPort();
  void ConfigurePort();
  BOOL WritePort(const void* bytes, int count);
  void OnModemStatus(DWORD status);
  // The line saying the reader thread ended because the device went away.
  void LogSerialPortLost(CRichCtrl& log);

  // --- frame assembly (doc_framing.cpp) -------------------------------------------
  void OnSerialBytes(const BYTE* bytes, int count);
  void OnCaptureTimeout();
  // The assembler step shared by the serial and TCP paths.
  void AssembleFrames(const BYTE* bytes, int count);
  // The parsers' take of their frame (TakeFrame); on the way it logs, once, the
  // print captures dropped while the hand-over queue was full.
  BOOL TakeHandedFrame(UINT msg, int handed_on);
  // Says in the window how many captures were dropped for passing 510 bytes
  // without their end character since it last said so.
  void LogOverlongCaptures(CRichCtrl& log);

  // --- TCP connection and ping thread (doc_tcp.cpp) -------------------------------
  // The TCP branch of StartCommunications.
  void StartTcpConnection();
  void OnSocketReceive(int error);
  void OnSocketSend(int error);
  void OnSocketConnect(int error);
  void OnSocketClose(int error);
  void CloseSocket();
  void ResetSocket();
  void ResumePingThread();
  void StopPingThread();

  // --- watched file path (doc_watch.cpp) ------------------------------------------
  // The watched-file branch of StartCommunications.
  void StartFileWatch();
  // The first step of OnCloseDocument for a watched-file indicator.
  void StopFileWatch();
  void ScanWatchDirectory();
  // `error`, when given, receives the errno of a file that was not taken
  // (EAGAIN while its writer still holds it).
  BOOL ReadWatchedFile(const char* path, int* error = nullptr);
  // Says once in the window why the file at `path` is not taken, and notes it in `refused`.
  void RefuseWatchedFile(const CString& path, int error, std::set<std::string>& refused);

  // --- weight-frame parser (doc_weightparser.cpp) ---------------------------------
  void OnDataFrame(UINT length);

  // --- print-capture parser (doc_printparser.cpp) ---------------------------------
  void CommReceivePrt(int length);

  // --- ticket printing (doc_printing.cpp) -----------------------------------------
  // values: the 20 item values of one capture, NULL where an item got none.
  void PrintTicket(const char* const* values);

  // --- output plug-in host and weight output (doc_output.cpp) ---------------------
  void StartOutput();
  void AttachSharedOutput();
  void OnDayCheck();
  void ReleaseOutput();
  // The plug-in refused a ticket written through `binding`: lets the output go
  // and asks for every indicator's restart. FALSE, doing nothing, once the
  // document no longer writes through it (the restart is asked for already).
  bool RestartAfterRefusedTicket(const CCapDll* binding);
  void LogStableWeight(CRichCtrl& log);
  void LogTimedWeight(CRichCtrl& log);

  // --- indicator commands and the hot key (doc_commands.cpp, doc_hotkey.cpp) -------
  // The Commands and Settings menus of the indicator window.
  BOOL OnCmdMsg(UINT id) override;
  BOOL OnUpdateCmdUI(CCmdUI* ui) override;
  void SendCommand(int n);
  void SendPollRequest();
  // The first step of StartCommunications; logs its result, never fails the start.
  void RegisterIndicatorHotKey();
  void ReleaseHotKey();
  void TypeWedgeString();
  void OnSettingsCount();
  void OnSettingsSoundOptions();

  // --- DDE (Standard/dde) ---------------------------------------------------------
  CDDEItem* FindItem(HSZ item);
  HDDEDATA OnDdeRequest(UINT format, HSZ item);
  BOOL OnDdeAdviseStart(UINT format, HSZ item);
  BOOL OnDdeAdviseStop(UINT format, HSZ item);
  void PostItemAdvise(CDDEItem* item);

  // === members, in order of construction ===========================================

  // settings
  CIndSettings Settings;

  // compiled device profile, written once at the start
  DevProfileBlock ProfileBlock;

  // identity
  int IndicatorIndex = 0;
  HSZ TopicHsz = nullptr;

  // DDE items
  CDDEItem* Items[kItemSlots] = {};
  int ItemCount = 0;  // how many of Items are made: 0 until the start, then all 14

  // connection: one of ConnKind (kept as the number the settings' port gives)
  enum ConnKind : int { ConnSerial = 0, ConnTcp = 1, ConnFile = 2 };
  int ConnType = ConnSerial;

  // serial port
  CComm* Comm = nullptr;
  CommThreadParam ThreadParam;
  DWORD ModemStatus = 0;
  CRITICAL_SECTION ModemLock;

  // TCP
  CTermSocket* Socket = nullptr;
  int Connected = 0;
  CString ConnectError;
  // The ping thread with its quit flag and its copy of the address; NULL when none.
  std::shared_ptr<PingThreadState> PingThread;
  DWORD IndicatorAddress = 0;  // IPv4, network byte order

  // watched file; the settings' WatchFile is the watched path, extended at the start
  CString WatchDir;
  // The watch thread with its quit event and change notification; NULL when none.
  std::shared_ptr<WatchThreadState> WatchThread;
  // Files of the watched folder that are not taken (links, unreadable files),
  // each said once in the window while it stays.
  std::set<std::string> WatchRefused;

  // frame assembly: the CFrameAssembler members (FrameState, RecvBuffer,
  // RecvIndex, FrameLock, FrameBuffer, CaptureIdle)

  // weight-frame parser
  int StatusIndex = 0;
  int InMotion = 0;
  char DisplayLine[21] = {};
  char WeightText[20] = {};
  char PlatformTexts[kPlatformCount][20] = {};
  CWtVal Weight;
  CWtVal PlatformWeights[kPlatformCount];
  int UnitIndex = 0;
  int ModeIndex = 0;
  int PieceCount = 0;
  int StableState = 0;
  int StableCount = 0;
  CWtVal StableRef;
  CWtVal StableWeight;
  CWtVal StablePlatforms[kPlatformCount];
  CSampleDlg* SampleDlg = nullptr;
  // The unit of the settings' on threshold, set at the start.
  BYTE WeightUnit = 1;

  // print capture: the last accepted capture text
  CString CaptureText;

  // output
  CCapDll* CapDll = nullptr;
  CString OutputFile;
  enum : int { DayStampValid = 0, DayStampInvalid = 1 };
  double DayStamp = 0.0;  // days since 30 December 1899, today at 00:00
  int DayStampStatus = DayStampValid;

 protected:
  // CFrameAssembler: through the first view.
  void HandOverFrame(UINT msg, int length_plus_one) override;
  void ArmCaptureTimeout(UINT period_ms) override;
  BOOL ReportOverlongCaptures() override;

 private:
  // Sends bytes to the indicator over its connection; a watched file takes none.
  void Transmit(const BYTE* bytes, int count);

  // Held while the view list is read for a post from another thread and while
  // the document closes, so no post reaches a view being destroyed; once closing,
  // nothing more is posted or armed.
  std::mutex view_lock_;
  bool closing_ = false;

  // Says once in the window which characters of the typed text no key types.
  void ReportUntypable(const char* text);
  // The wedge template whose characters without a key were last reported: said
  // once, not at every press of the hot key.
  CString untypable_reported_for_;
};
