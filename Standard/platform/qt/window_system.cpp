#include "window_system.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <utility>

#include "../../resources/string_table.h"
#include "../core/messagebox.h"
#include "../window/menu.h"
#include "qt_dc.h"
#include "widgets.h"

namespace {

// One registered event type carries posted messages and timer requests, so the
// two keep the order in which they were made.
const QEvent::Type kWndEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct WndEvent : QEvent {
  enum Kind { Message, ArmTimer, StopTimer };
  WndEvent(Kind k, CWnd* w, std::uint64_t e, UINT m, WPARAM p, LPARAM l)
      : QEvent(kWndEventType), kind(k), wnd(w), epoch(e), msg(m), wp(p), lp(l) {}
  // Qt deletes a delivered event: its memory goes back to the pool it came from.
  static void* operator new(std::size_t size, PostedEventPool& pool) { return pool.Take(size); }
  static void operator delete(void* memory, PostedEventPool&) noexcept {
    PostedEventPool::Give(memory);
  }
  static void operator delete(void* memory) noexcept { PostedEventPool::Give(memory); }
  Kind kind;
  CWnd* wnd;
  std::uint64_t epoch;
  UINT msg;   // the period for ArmTimer
  WPARAM wp;  // the timer id for ArmTimer and StopTimer
  LPARAM lp;
};
static_assert(sizeof(WndEvent) <= PostedEventPool::kEventSize);

void Unlink(QWidget* widget) {
  if (auto* link = dynamic_cast<WndLink*>(widget)) link->wnd = nullptr;
}

int QtKeyOf(WORD vk) {
  if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
  return 0;
}

// Hands a posted message or a timer to its window. What a handler throws ends
// that one message: the user is told in a message box, as the class library's
// message pump does, and the program goes on with the next message.
void Deliver(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    wnd->WindowProc(msg, wp, lp);
  } catch (const std::exception& e) {
    AfxMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
  } catch (...) {
    AfxMessageBox("An unexpected error ended the handling of a message.",
                  MB_OK | MB_ICONEXCLAMATION);
  }
}

}  // namespace

QtWindowSystem::QtWindowSystem() = default;

QtWindowSystem::~QtWindowSystem() {
  // Undelivered messages go while the pool that holds them still stands (the
  // QObject part, destroyed last, would delete them too late).
  QCoreApplication::removePostedEvents(this);
  if (GetWindowSystem() == this) SetWindowSystem(nullptr);
  for (auto& [key, timer] : timers_) delete timer;
}

UINT QtWindowSystem::ScaledPeriod(UINT elapse_ms) {
  static const unsigned scale = [] {
    const char* v = std::getenv("TARVEX_TIMER_SCALE");
    long n = v ? std::strtol(v, nullptr, 10) : 1;
    return static_cast<unsigned>(n > 1 ? n : 1);
  }();
  UINT period = elapse_ms / scale;
  return period < 1 ? 1 : period;
}

bool QtWindowSystem::OnUiThread() const {
  return QThread::currentThread() == thread();
}

std::uint64_t QtWindowSystem::EpochOf(CWnd* wnd) {
  std::lock_guard lock(epoch_lock_);
  auto [it, inserted] = epochs_.try_emplace(wnd, 0);
  if (inserted) it->second = ++next_epoch_;
  return it->second;
}

bool QtWindowSystem::Alive(CWnd* wnd, std::uint64_t epoch) {
  std::lock_guard lock(epoch_lock_);
  auto it = epochs_.find(wnd);
  return it != epochs_.end() && it->second == epoch;
}

// --- messages and timers -------------------------------------------------------------

bool QtWindowSystem::Post(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!wnd) return false;
  QCoreApplication::postEvent(
      this, new (event_pool_) WndEvent(WndEvent::Message, wnd, EpochOf(wnd), msg, wp, lp));
  return true;
}

bool QtWindowSystem::SetTimer(CWnd* wnd, UINT_PTR id, UINT elapse_ms) {
  if (!wnd) return false;
  std::uint64_t epoch = EpochOf(wnd);
  if (OnUiThread()) {
    ArmTimer(wnd, epoch, id, elapse_ms);
  } else {
    // Timers belong to the user-interface thread: a worker's request travels there.
    QCoreApplication::postEvent(
        this, new (event_pool_) WndEvent(WndEvent::ArmTimer, wnd, epoch, elapse_ms, id, 0));
  }
  return true;
}

bool QtWindowSystem::KillTimer(CWnd* wnd, UINT_PTR id) {
  if (!wnd) return false;
  if (!OnUiThread()) {
    QCoreApplication::postEvent(
        this, new (event_pool_) WndEvent(WndEvent::StopTimer, wnd, EpochOf(wnd), 0, id, 0));
    return true;
  }
  bool armed = timers_.count({wnd, id}) != 0;
  StopTimer(wnd, id);
  return armed;
}

void QtWindowSystem::ArmTimer(CWnd* wnd, std::uint64_t epoch, UINT_PTR id, UINT elapse_ms) {
  if (!Alive(wnd, epoch)) return;
  QTimer*& timer = timers_[{wnd, id}];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, wnd, id, epoch] {
      if (Alive(wnd, epoch)) Deliver(wnd, WM_TIMER, id, 0);
    });
  }
  // Arming again replaces the period and starts the count anew.
  // Periods past what the toolkit's timer holds run at its longest.
  timer->start(static_cast<int>(std::min<UINT>(ScaledPeriod(elapse_ms), INT_MAX)));
}

void QtWindowSystem::StopTimer(CWnd* wnd, UINT_PTR id) {
  auto it = timers_.find({wnd, id});
  if (it == timers_.end()) return;
  it->second->stop();
  // The timer may be inside its own timeout: let Qt delete it afterwards.
  it->second->deleteLater();
  timers_.erase(it);
}

void QtWindowSystem::customEvent(QEvent* event) {
  if (event->type() != kWndEventType) return;
  auto* e = static_cast<WndEvent*>(event);
  switch (e->kind) {
    case WndEvent::Message:
      if (Alive(e->wnd, e->epoch)) Deliver(e->wnd, e->msg, e->wp, e->lp);
      break;
    case WndEvent::ArmTimer:
      ArmTimer(e->wnd, e->epoch, e->wp, e->msg);
      break;
    case WndEvent::StopTimer:
      if (Alive(e->wnd, e->epoch)) StopTimer(e->wnd, e->wp);
      break;
  }
}

// --- windows ---------------------------------------------------------------------------

QWidget* QtWindowSystem::WidgetOf(const CWnd* wnd) const {
  auto it = widgets_.find(wnd);
  return it == widgets_.end() ? nullptr : it->second.data();
}

void QtWindowSystem::ShowWindow(CWnd* wnd, int cmd) {
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  switch (cmd) {
    case SW_HIDE:
      w->hide();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->showNormal();
      w->raise();
      w->activateWindow();
      break;
    default:
      w->show();
      w->raise();
      w->activateWindow();
      break;
  }
  auto f = frames_.find(wnd);
  if (cmd != SW_HIDE && f != frames_.end() && f->second.tile_when_shown) {
    TileHorizontally(f->second);
  }
}

bool QtWindowSystem::IsWindowVisible(const CWnd* wnd) const {
  QWidget* w = WidgetOf(wnd);
  return w && w->isVisible();
}

void QtWindowSystem::SetWindowText(CWnd* wnd, const char* text) {
  if (QWidget* w = WidgetOf(wnd)) w->setWindowTitle(QString::fromLatin1(text ? text : ""));
}

void QtWindowSystem::DropWindow(CWnd* wnd) {
  {
    std::lock_guard lock(epoch_lock_);
    epochs_.erase(wnd);
  }
  for (auto it = timers_.lower_bound({wnd, 0}); it != timers_.end() && it->first.wnd == wnd;) {
    it->second->stop();
    it->second->deleteLater();
    it = timers_.erase(it);
  }
  auto w = widgets_.find(wnd);
  if (w != widgets_.end()) {
    if (w->second) Unlink(w->second);
    widgets_.erase(w);
  }
  frames_.erase(wnd);
}

void QtWindowSystem::WindowGone(CWnd* wnd) {
  if (OnUiThread()) {
    DropWindow(wnd);
    return;
  }
  // Off the user-interface thread only the epoch goes at once; nothing reaches
  // the window after this, and its widget and timers stay until their owners go.
  std::lock_guard lock(epoch_lock_);
  epochs_.erase(wnd);
}

void QtWindowSystem::DestroyWindow(CWnd* wnd) {
  if (auto* main = dynamic_cast<CMDIFrameWnd*>(wnd); main && frames_.count(main)) {
    // Children first go the way they would on their own.
    for (QMdiSubWindow* sub : frames_[main].area->subWindowList()) {
      if (CMDIChildWnd* child = ChildOf(sub)) child->DestroyWindow();
    }
  }
  wnd->WindowProc(WM_DESTROY, 0, 0);
  CView* view = nullptr;
  if (auto* child = dynamic_cast<CMDIChildWnd*>(wnd)) {
    view = child->GetActiveView();
    if (view) view->WindowProc(WM_DESTROY, 0, 0);
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(child->GetParent())) {
      auto f = frames_.find(main);
      if (f != frames_.end() && f->second.active == child) f->second.active = nullptr;
    }
  }
  QPointer<QWidget> widget = WidgetOf(wnd);
  if (view) DropWindow(view);
  DropWindow(wnd);
  if (widget) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget.data()); sub && sub->mdiArea()) {
      sub->mdiArea()->removeSubWindow(sub);
    }
    widget->hide();
    widget->deleteLater();
  }
}

// --- frames ----------------------------------------------------------------------------

CMDIChildWnd* QtWindowSystem::ChildOf(QMdiSubWindow* sub) const {
  auto* link = dynamic_cast<WndLink*>(sub);
  return link ? dynamic_cast<CMDIChildWnd*>(link->wnd) : nullptr;
}

bool QtWindowSystem::CreateMDIFrame(CMDIFrameWnd* frame, UINT resource_id) {
  auto* window = new MainFrameWidget;
  window->wnd = frame;
  auto* area = new QMdiArea(window);
  window->setCentralWidget(area);
  window->resize(900, 600);
  widgets_[frame] = window;
  FrameParts& parts = frames_[frame];
  parts.area = area;
  parts.menu_id = resource_id;
  connect(area, &QMdiArea::subWindowActivated, this,
          [this, frame](QMdiSubWindow* sub) { OnChildActivated(frame, sub); });
  if (HICON icon = LoadIconResource(resource_id, 32, 32)) {
    window->setWindowIcon(*reinterpret_cast<QIcon*>(icon));
    DestroyIcon(icon);
  }
  ShowMenu(frame, resource_id);
  if (const AccelResource* accels = FindAccelResource(resource_id)) {
    for (std::size_t i = 0; i < accels->count; ++i) {
      const AccelRow& row = accels->rows[i];
      int key = QtKeyOf(row.key);
      if (!key) continue;
      if (row.flags & FSHIFT) key |= Qt::SHIFT;
      if (row.flags & FCONTROL) key |= Qt::CTRL;
      if (row.flags & FALT) key |= Qt::ALT;
      auto* shortcut = new QShortcut(QKeySequence(key), window);
      UINT id = row.id;
      connect(shortcut, &QShortcut::activated, this,
              [this, frame, id] { Post(frame, WM_COMMAND, id, 0); });
    }
  }
  if (frame->WindowProc(WM_CREATE, 0, 0) == -1) {
    DropWindow(frame);
    delete window;
    return false;
  }
  return true;
}

void QtWindowSystem::ShowMenu(CMDIFrameWnd* frame, UINT menu_id) {
  auto f = frames_.find(frame);
  auto* window = qobject_cast<QMainWindow*>(WidgetOf(frame));
  const MenuResource* menu = FindMenuResource(menu_id);
  if (f == frames_.end() || !window || !menu || f->second.shown_menu == menu_id) return;
  f->second.shown_menu = menu_id;
  QMenuBar* bar = window->menuBar();
  bar->clear();
  QMenu* popups[3] = {};
  for (std::size_t i = 0; i < menu->count; ++i) {
    const MenuRow& row = menu->rows[i];
    QString text = QString::fromLatin1(row.text ? row.text : "");
    if (row.depth == 0) {
      popups[0] = bar->addMenu(text);
      WatchMenuState(frame, popups[0]);
      continue;
    }
    QMenu* parent = row.depth <= 2 ? popups[row.depth - 1] : nullptr;
    if (!parent) continue;
    if (!row.text) {
      parent->addSeparator();
    } else if (row.id == 0) {
      popups[row.depth] = parent->addMenu(text);
      WatchMenuState(frame, popups[row.depth]);
    } else {
      QAction* action = parent->addAction(text);
      action->setData(static_cast<uint>(row.id));
      action->setStatusTip(QString::fromLatin1(LoadStringResource(row.id)));
      UINT id = row.id;
      // Menu commands arrive posted, as the system delivers them.
      connect(action, &QAction::triggered, this,
              [this, frame, id] { Post(frame, WM_COMMAND, id, 0); });
    }
  }
}

void QtWindowSystem::WatchMenuState(CMDIFrameWnd* frame, QMenu* menu) {
  // Items whose command no target answers for stay enabled.
  connect(menu, &QMenu::aboutToShow, this, [frame, menu] {
    for (QAction* action : menu->actions()) {
      if (!action->data().isValid()) continue;
      CCmdUI ui(action->data().toUInt());
      frame->RouteCmdUI(&ui);
      action->setEnabled(ui.enabled);
    }
  });
}

bool QtWindowSystem::CreateMDIChild(CMDIFrameWnd* main, CMDIChildWnd* child, CView* view) {
  auto f = frames_.find(main);
  if (f == frames_.end()) return false;
  auto* sub = new ChildFrameWidget;
  sub->wnd = child;
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  if (QWidget* main_window = WidgetOf(main)) sub->setWindowIcon(main_window->windowIcon());
  auto* view_widget = new ViewWidget;
  view_widget->wnd = view;
  sub->setWidget(view_widget);
  widgets_[child] = sub;
  widgets_[view] = view_widget;
  if (child->WindowProc(WM_CREATE, 0, 0) == -1 || view->WindowProc(WM_CREATE, 0, 0) == -1) {
    DropWindow(view);
    DropWindow(child);
    delete sub;
    return false;
  }
  f->second.area->addSubWindow(sub);
  sub->resize(480, 300);
  sub->show();
  return true;
}

void QtWindowSystem::OnChildActivated(CMDIFrameWnd* frame, QMdiSubWindow* sub) {
  auto f = frames_.find(frame);
  if (f == frames_.end()) return;
  if (CMDIChildWnd* child = ChildOf(sub)) f->second.active = child;
  if (f->second.area->subWindowList().isEmpty()) f->second.active = nullptr;
  CMDIChildWnd* active = f->second.active;
  ShowMenu(frame, active && active->GetMenuId() ? active->GetMenuId() : f->second.menu_id);
  frame->OnUpdateFrameTitle();
}

void QtWindowSystem::MDIActivate(CMDIFrameWnd* main, CMDIChildWnd* child) {
  auto f = frames_.find(main);
  if (f == frames_.end()) return;
  f->second.active = child;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(WidgetOf(child)))
    f->second.area->setActiveSubWindow(sub);
  ShowMenu(main, child && child->GetMenuId() ? child->GetMenuId() : f->second.menu_id);
}

CMDIChildWnd* QtWindowSystem::MDIGetActive(const CMDIFrameWnd* main) const {
  auto f = frames_.find(main);
  if (f == frames_.end()) return nullptr;
  // A child that is being destroyed no longer counts.
  CMDIChildWnd* active = f->second.active;
  if (active && WidgetOf(active)) return active;
  const QList<QMdiSubWindow*> subs = f->second.area->subWindowList(QMdiArea::CreationOrder);
  return subs.isEmpty() ? nullptr : ChildOf(subs.back());
}

void QtWindowSystem::MDIArrange(CMDIFrameWnd* main, UINT command) {
  auto f = frames_.find(main);
  if (f == frames_.end()) return;
  QMdiArea* area = f->second.area;
  const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
  switch (command) {
    case ID_WINDOW_TILE_HORZ:
      if (area->isVisible()) {
        TileHorizontally(f->second);
      } else {
        f->second.tile_when_shown = true;
      }
      break;
    case ID_WINDOW_CASCADE:
      area->cascadeSubWindows();
      break;
    case ID_NEXT_PANE:
    case ID_PREV_PANE: {
      if (subs.isEmpty()) return;
      auto at = std::find(subs.begin(), subs.end(), WidgetOf(MDIGetActive(main)));
      long i = at == subs.end() ? 0 : at - subs.begin();
      long n = static_cast<long>(subs.size());
      i = command == ID_NEXT_PANE ? (i + 1) % n : (i + n - 1) % n;
      MDIActivate(main, ChildOf(subs[static_cast<int>(i)]));
      break;
    }
    default:  // arranging icons: minimized children sit where the area puts them
      break;
  }
}

void QtWindowSystem::TileHorizontally(FrameParts& parts) {
  // Full width, the height shared, in creation order; minimized children stay.
  parts.tile_when_shown = false;
  QList<QMdiSubWindow*> open;
  for (QMdiSubWindow* s : parts.area->subWindowList(QMdiArea::CreationOrder)) {
    if (!s->isMinimized()) open.append(s);
  }
  if (open.isEmpty()) return;
  int w = parts.area->viewport()->width();
  int h = parts.area->viewport()->height() / static_cast<int>(open.size());
  for (int i = 0; i < open.size(); ++i) {
    open[i]->showNormal();
    open[i]->setGeometry(0, i * h, w, h);
  }
}

bool QtWindowSystem::CreateStatusBar(CFrameWnd* frame, CStatusBar* bar) {
  auto* window = qobject_cast<QMainWindow*>(WidgetOf(frame));
  if (!window) return false;
  auto f = frames_.find(frame);
  if (f == frames_.end()) return false;
  QStatusBar* status = window->statusBar();
  widgets_[bar] = status;
  f->second.message_pane = new QLabel(status);
  status->addWidget(f->second.message_pane, 1);
  return true;
}

void QtWindowSystem::SetStatusPanes(CStatusBar* bar, const std::vector<CString>& texts) {
  auto f = frames_.find(bar->GetParent());
  auto* status = qobject_cast<QStatusBar*>(WidgetOf(bar));
  if (f == frames_.end() || !status || texts.empty()) return;
  FrameParts& parts = f->second;
  const char* message =
      texts[0].IsEmpty() ? LoadStringResource(AFX_IDS_IDLEMESSAGE) : texts[0].c_str();
  parts.message_pane->setText(QString::fromLatin1(message));
  while (parts.indicator_panes.size() + 1 < texts.size()) {
    auto* pane = new QLabel(status);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status->addPermanentWidget(pane);
    parts.indicator_panes.push_back(pane);
  }
  for (std::size_t i = 1; i < texts.size(); ++i) {
    parts.indicator_panes[i - 1]->setText(QString::fromLatin1(texts[i].c_str()));
  }
}

int QtWindowSystem::Run() {
  // A quit asked for before the loop ran ends it at once, as a quit message
  // already in the queue would.
  if (pending_quit_) return *std::exchange(pending_quit_, std::nullopt);
  in_run_ = true;
  int code = QApplication::exec();
  in_run_ = false;
  return code;
}

void QtWindowSystem::Quit(int code) {
  // Qt's exit outside a running loop would make every later loop end at once.
  if (in_run_) {
    QCoreApplication::exit(code);
  } else {
    pending_quit_ = code;
  }
}

// --- painting ----------------------------------------------------------------------------

std::unique_ptr<CDC> QtWindowSystem::GetDC(CWnd* wnd) {
  QWidget* w = WidgetOf(wnd);
  if (!w) return nullptr;
  return std::make_unique<QtDC>(w, nullptr);
}

void QtWindowSystem::Invalidate(CWnd* wnd, BOOL) {
  if (QWidget* w = WidgetOf(wnd)) w->update();
}
