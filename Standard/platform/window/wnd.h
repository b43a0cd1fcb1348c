// Windows and the document/view pair, without any toolkit in sight. A window
// receives posted messages and timers through its WndHost, which the toolkit
// layer supplies when it creates the real window; until then posts go nowhere.
#pragma once

#include <vector>

#include "../core/cstring.h"
#include "../core/object.h"
#include "../core/wintypes.h"

class CWnd;
class CDC;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;

class WndPainter;

// What a toolkit must offer a window. Post and the timer calls are safe from any thread.
class WndHost {
 public:
  virtual ~WndHost() = default;
  virtual bool Post(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) = 0;
  virtual bool SetTimer(CWnd* wnd, UINT_PTR id, UINT elapse_ms) = 0;
  virtual bool KillTimer(CWnd* wnd, UINT_PTR id) = 0;
  // The window's visible state and caption; a host without real windows keeps none.
  // User-interface thread only.
  virtual void ShowWindow(CWnd* wnd, int cmd) { (void)wnd, (void)cmd; }
  virtual bool IsWindowVisible(const CWnd* wnd) const { return (void)wnd, false; }
  virtual void SetWindowText(CWnd* wnd, const char* text) { (void)wnd, (void)text; }
  // Removes the real window: WM_DESTROY reaches the window (and its children)
  // first, then its pending messages and timers are dropped.
  virtual void DestroyWindow(CWnd* wnd) { (void)wnd; }
  // The window object is being deleted. Any thread.
  virtual void WindowGone(CWnd* wnd) { (void)wnd; }
  // The host's painting side (dc.h), null when it does not paint. A window is
  // repainted at every reading: a host that paints says so without a cast.
  virtual WndPainter* Painter();
};

// The state of one menu item, asked for each time its menu is about to open.
class CCmdUI {
 public:
  explicit CCmdUI(UINT id) : m_nID(id) {}
  void Enable(BOOL on = TRUE) {
    enabled = on;
    handled = TRUE;
  }
  UINT m_nID;
  BOOL enabled = TRUE;
  // Set once a target has answered; the first answer on the route stands.
  BOOL handled = FALSE;
};

class CCmdTarget : public CObject {
 public:
  // Handles WM_COMMAND id; TRUE when handled. Routing order is the window layer's.
  virtual BOOL OnCmdMsg(UINT id) { return (void)id, FALSE; }
  // Sets the state of the item `ui` names; TRUE when this target answered for it.
  virtual BOOL OnUpdateCmdUI(CCmdUI* ui) { return (void)ui, FALSE; }
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  // Tells the host, which drops the window's pending messages and timers.
  ~CWnd() override;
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

  // Routes WM_COMMAND `id` to whoever handles it; TRUE when one did. A plain
  // window asks only itself; views and frames pass it on.
  virtual BOOL RouteCommand(UINT id) { return OnCmdMsg(id); }
  // Asks the same targets as RouteCommand, in its order, for an item's state.
  virtual BOOL RouteCmdUI(CCmdUI* ui) { return OnUpdateCmdUI(ui); }

  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  void SetWindowText(const char* text);
  void GetWindowText(CString& text) const { text = Caption(); }
  // The caption; a window that belongs to another program asks that program.
  virtual CString Caption() const { return text_; }
  // Removes the real window (WM_DESTROY first), then PostNcDestroy.
  BOOL DestroyWindow();
  // Last call on a window whose real window is gone; frames and views delete themselves.
  virtual void PostNcDestroy() {}

  CWnd* GetParent() const { return parent_; }
  void SetParent(CWnd* parent) { parent_ = parent; }
  void SetHost(WndHost* host) { host_ = host; }
  WndHost* GetHost() const { return host_; }

 private:
  WndHost* host_ = nullptr;
  CWnd* parent_ = nullptr;
  CString text_;
};

class CDocument;

class CFrameWnd;
class CMultiDocTemplate;

class CView : public CWnd {
 public:
  // A view leaves its document when it goes.
  ~CView() override;
  CDocument* GetDocument() const { return document_; }
  // The frame around the view, or null before the window layer placed it in one.
  CFrameWnd* GetParentFrame() const;
  // Paints the client area; the toolkit calls it with a context on the view's window.
  virtual void OnDraw(CDC* dc) { (void)dc; }
  // Called by the document's UpdateAllViews; hint 0 with no sender after creation.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hint_object);
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // The view first, then its document.
  BOOL RouteCommand(UINT id) override;
  BOOL RouteCmdUI(CCmdUI* ui) override;
  // Set by CDocument::AddView.
  void SetDocument(CDocument* doc) { document_ = doc; }

 private:
  CDocument* document_ = nullptr;
};

class CDocument : public CCmdTarget {
 public:
  ~CDocument() override;

  virtual BOOL OnNewDocument() { return TRUE; }
  // Base close: destroys the frames of the views, then deletes the document when
  // m_bAutoDelete is set (documents made by a template), so nothing may touch it after.
  virtual void OnCloseDocument();
  virtual void SetTitle(const char* title);
  const CString& GetTitle() const { return title_; }

  // OnUpdate on every view but the sender.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hint_object = nullptr);

  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& Views() const { return views_; }

 protected:
  CDocument() = default;

 public:
  // Set by the template that created the document with new.
  BOOL m_bAutoDelete = FALSE;
  // The template whose list holds the document; it leaves the list when deleted.
  CMultiDocTemplate* m_pDocTemplate = nullptr;

 private:
  CString title_;
  std::vector<CView*> views_;
};
