// Windows and the document/view pair, without any toolkit in sight. A window
// receives posted messages and timers through its WndHost, which the toolkit
// layer supplies when it creates the real window; until then posts go nowhere.
#pragma once

#include <vector>

#include "../core/cstring.h"
#include "../core/object.h"
#include "../core/wintypes.h"

class CWnd;

// What a toolkit must offer a window. Post and the timer calls are safe from any thread.
class WndHost {
 public:
  virtual ~WndHost() = default;
  virtual bool Post(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) = 0;
  virtual bool SetTimer(CWnd* wnd, UINT_PTR id, UINT elapse_ms) = 0;
  virtual bool KillTimer(CWnd* wnd, UINT_PTR id) = 0;
};

class CCmdTarget : public CObject {
 public:
  // Handles WM_COMMAND id; TRUE when handled. Routing order is the window layer's.
  virtual BOOL OnCmdMsg(UINT id) { return (void)id, FALSE; }
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  virtual BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);
  // Same-thread delivery straight into WindowProc.
  virtual LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);
  // Re-arming a pending timer replaces its period. Returns the id, 0 when no host.
  virtual UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, void* unused_proc = nullptr);
  virtual BOOL KillTimer(UINT_PTR id);
  // Where posted and sent messages and WM_TIMER arrive.
  virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);

  void SetHost(WndHost* host) { host_ = host; }
  WndHost* GetHost() const { return host_; }

 private:
  WndHost* host_ = nullptr;
};

class CDocument;

class CView : public CWnd {
 public:
  CDocument* GetDocument() const { return document_; }
  // Set by CDocument::AddView.
  void SetDocument(CDocument* doc) { document_ = doc; }

 private:
  CDocument* document_ = nullptr;
};

class CDocument : public CCmdTarget {
 public:
  ~CDocument() override;

  virtual BOOL OnNewDocument() { return TRUE; }
  // Base close: detaches the views; the window layer's close hook destroys the frame.
  virtual void OnCloseDocument();
  virtual void SetTitle(const char* title);
  const CString& GetTitle() const { return title_; }

  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& Views() const { return views_; }

 protected:
  CDocument() = default;

 private:
  CString title_;
  std::vector<CView*> views_;
};
