// The parts of the window system that face the desktop: message boxes, the
// keyboard's modifier state, the tray icon, the program icon and the channel on
// which a second copy knocks.
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <clocale>

#include "../core/messagebox.h"
#include "../window/keystate.h"
#include "keyboard_x11.h"
#include "print_device_qt.h"
#include "socket_notifier_qt.h"
#include "window_system.h"

namespace {

int PresentMessageBox(const MessageBoxCall& call) {
  QMessageBox box;
  box.setWindowTitle(QString::fromLatin1(call.caption.c_str()));
  CString text = call.text;
  text.Replace("\r\n", "\n");
  box.setText(QString::fromLatin1(text.c_str()));
  switch (call.Icon()) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  switch (call.Buttons()) {
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Ok:
      return IDOK;
    default:
      // Closed without a button, as the stop closes a box that is open: as its
      // close box would, it leaves things as they are.
      return AnswerThatChangesNothing(call.type);
  }
}

SHORT KeyStateFromDesktop(int virtual_key) {
  // Asks the display server (on X11 the pointer query's modifier mask); with no
  // display, as offscreen, no key is down.
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  bool down = false;
  switch (virtual_key) {
    case VK_SHIFT:
      down = mods & Qt::ShiftModifier;
      break;
    case VK_CONTROL:
      down = mods & Qt::ControlModifier;
      break;
    case VK_MENU:
      down = mods & Qt::AltModifier;
      break;
    default:
      break;
  }
  return down ? static_cast<SHORT>(0x8000) : 0;
}

// Icon 128: a weighbridge deck on its indicator post, drawn rather than shipped.
QIcon ProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  double u = size / 16.0;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x5f, 0x9f));
  p.drawRect(QRectF(1 * u, 11 * u, 14 * u, 3 * u));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(QRectF(7 * u, 4 * u, 2 * u, 7 * u));
  p.setBrush(QColor(0x20, 0xa0, 0x40));
  p.drawRoundedRect(QRectF(3 * u, 1 * u, 10 * u, 4 * u), u, u);
  return QIcon(pixmap);
}

// Empty when the private folder cannot be used: then nobody listens or knocks.
QString KnockChannel(const char* name) {
  CString folder = InstanceFolder(nullptr);
  if (folder.IsEmpty()) return {};
  return QString::fromLocal8Bit(folder.c_str()) + QString::fromLatin1(name) +
         QStringLiteral(".sock");
}

}  // namespace

void QtWindowSystem::Install() {
  // Making the application object set the C library's locale from the
  // environment. Every number this program reads or writes (files, logs,
  // dialogs, DDE, clients, spreadsheets, databases) uses the point, so the
  // numeric part goes back to "C"; messages and character handling keep the
  // user's language. Nothing later sets the locale again.
  std::setlocale(LC_NUMERIC, "C");
  // The main window spends most of its life hidden: closing a message box or
  // hiding the frame must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  SetWindowSystem(this);
  SetMessageBoxPresenter([this](const MessageBoxCall& call) {
    if (OnUiThread()) return PresentMessageBox(call);
    int answer = IDOK;
    QMetaObject::invokeMethod(
        this, [&] { answer = PresentMessageBox(call); }, Qt::BlockingQueuedConnection);
    return answer;
  });
  SetKeyStateSource(&KeyStateFromDesktop);
  InstallQtSocketNotifierHost();
  InstallQtPrintDevices();
  InstallX11Keyboard();
}

HICON QtWindowSystem::LoadIconResource(UINT id, int cx, int) {
  if (id != 128) return nullptr;
  return reinterpret_cast<HICON>(new QIcon(ProgramIcon(cx > 0 ? cx : 16)));
}

void QtWindowSystem::DestroyIcon(HICON icon) {
  delete reinterpret_cast<QIcon*>(icon);
}

bool QtWindowSystem::NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) {
  if (message == NIM_DELETE) {
    delete tray_;
    tray_ = nullptr;
    return true;
  }
  if (message == NIM_ADD && tray_) return false;
  if (message == NIM_MODIFY && !tray_) return false;
  if (!tray_) {
    tray_ = new QSystemTrayIcon(this);
    CWnd* wnd = data.hWnd;
    UINT callback = data.uCallbackMessage;
    WPARAM id = data.uID;
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this, wnd, callback, id](QSystemTrayIcon::ActivationReason reason) {
              LPARAM mouse = 0;
              switch (reason) {
                case QSystemTrayIcon::Trigger:
                  mouse = WM_LBUTTONDOWN;
                  break;
                case QSystemTrayIcon::Context:
                  mouse = WM_RBUTTONDOWN;
                  break;
                case QSystemTrayIcon::DoubleClick:
                  mouse = WM_LBUTTONDBLCLK;
                  break;
                default:
                  return;
              }
              if (wnd && callback) Post(wnd, callback, id, mouse);
            });
  }
  if ((data.uFlags & NIF_ICON) && data.hIcon) tray_->setIcon(*reinterpret_cast<QIcon*>(data.hIcon));
  if (data.uFlags & NIF_TIP) tray_->setToolTip(QString::fromLatin1(data.szTip));
  tray_->show();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtWindowSystem::ListenForKnocks(const char* name, std::function<void()> on_knock) {
  on_knock_ = std::move(on_knock);
  delete knock_server_;
  knock_server_ = new QLocalServer(this);
  knock_server_->setSocketOptions(QLocalServer::UserAccessOption);
  QString channel = KnockChannel(name);
  if (channel.isEmpty()) return false;
  // The caller holds the instance lock, so a channel file left behind is stale.
  QLocalServer::removeServer(channel);
  if (!knock_server_->listen(channel)) return false;
  connect(knock_server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = knock_server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (!peer->readAll().contains("raise")) return;
        // A message box of the start-up (or any other) waits for an answer:
        // it comes forward, not the windows behind it.
        if (QWidget* modal = QApplication::activeModalWidget()) {
          modal->show();
          modal->raise();
          modal->activateWindow();
        } else if (on_knock_) {
          on_knock_();
        }
        peer->write("ok\n");
        peer->flush();
      });
    }
  });
  return true;
}

bool QtWindowSystem::KnockOnRunningCopy(const char* name) {
  const QString channel = KnockChannel(name);
  if (channel.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(channel);
  if (!socket.waitForConnected(2000)) return false;
  socket.write("raise\n");
  if (!socket.waitForBytesWritten(2000)) return false;
  // The answer comes once the running copy has acted on the knock.
  return socket.waitForReadyRead(5000) && socket.readAll().startsWith("ok");
}
