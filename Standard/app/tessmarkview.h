// The view of one indicator document: display line, piece count, connection
// status line and the log window. Its window is the document's message hub:
// every message, command and timer of the document arrives here and is handed
// back to the document on the user-interface thread.
#pragma once

#include "../platform/window/dc.h"
#include "../platform/window/richedit.h"
#include "../platform/window/wnd.h"
#include "richctrl.h"
#include "tessmarkview_ids.h"

class CTessmarkDoc;

// Every call the view makes out of itself, so that one place performs them.
enum class ViewCall {
  PostItemAdvise,  // with the CDDEItem* of WM_POST_ADVISE
  OnDataFrame,     // with frame length + 1
  CommReceivePrt,  // with capture length + 1
  ScanWatchDirectory,
  UpdateTitle,
  LogStableWeight,  // with LogCtrl
  StartOutput,
  ResetSocket,
  SendPollRequest,
  OnCaptureTimeout,
  AttachSharedOutput,
  OnDayCheck,
  ResumePingThread,
  LogTimedWeight,  // with LogCtrl
  StartCommunications,
  TypeWedgeString,
  ReleaseHotKey,
  StopPingThread,
  StartSpeaking,  // the motion alert, not a document call
};

class CTessmarkView : public CView {
 public:
  // Control ids of the two child controls.
  static constexpr UINT kLogCtrlId = 1;
  static constexpr UINT kStatusLineId = 0xFFFF;
  // Ticks of the hot-key timer between motion alerts, and the last tick that still waits.
  static constexpr int kAlertEveryTicks = 20;
  static constexpr int kMaxMotionTicks = 100;

  CTessmarkView();
  ~CTessmarkView() override;

  CTessmarkDoc* GetDocument() const;

  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnCmdMsg(UINT id) override;

  // Window layout and painting.
  int OnCreate();
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus();
  void OnDestroy();
  void OnUpdate(CView* sender, LPARAM hint, CObject* hint_object) override;
  void OnDraw(CDC* dc) override;

  // Window messages.
  LRESULT OnPostAdvise(WPARAM wp, LPARAM lp);
  LRESULT OnCommFrame(WPARAM wp, LPARAM lp);
  LRESULT OnCommPrintFrame(WPARAM wp, LPARAM lp);
  void OnHotKey(WPARAM id);

  // Commands.
  void OnWatchFileChanged();
  void OnWatchPathInvalid();
  void OnModemStatusChanged();
  void OnSerialPortLost();
  void OnCapturesTooLong();
  void OnStableWeight();
  void OnStartOutput();
  void OnResetSocket();

  void OnTimer(UINT_PTR id);

  CRichCtrl LogCtrl;
  CStatic StatusLine;
  int CharWidth = 0;
  int LineHeight = 0;
  int HotKeyTicks = 0;

 protected:
  // Performs `call` on the view's document (or the speech queue); `arg` is the
  // message parameter where the call takes one.
  virtual void Perform(ViewCall call, WPARAM arg = 0);

 private:
  void OnHotKeyTick();
};
