// TCP indicators: the client socket's start, notifications, close and reset,
// the reconnection timer, and the ping thread that resets a connection whose
// indicator no longer answers echo requests.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../app/tessmarkview.h"
#include "../platform/core/messagebox.h"
#include "../platform/net/icmp.h"
#include "../platform/sync/thread.h"
#include "../resources/string_table.h"
#include "termsocket.h"
#include "tessmarkdoc.h"
#include "worker_thread.h"

namespace {

constexpr UINT kReconnectMs = 30000;
constexpr int kEchoesPerCycle = 4;
constexpr DWORD kEchoTimeoutMs = 5000;
constexpr BYTE kEchoTtl = 255;
constexpr DWORD kResetPauseMs = 200;
// How long a stop waits for the ping thread. Its cancel event cuts an echo
// wait short, so the thread is normally gone within a millisecond.
constexpr DWORD kPingStopWaitMs = 2000;
// CloseSocket drains what is still queued; a peer that never stops sending
// must not keep the user-interface thread there.
constexpr int kMaxDrainReads = 256;

}  // namespace

// The ping thread's own copy of what it needs. Its stop event cuts an echo wait short.
struct PingThreadState : WorkerThreadState {
  using WorkerThreadState::WorkerThreadState;
  std::atomic<int> Quit{0};
  IPAddr Address = 0;
};

namespace {

void LogToView(CTessmarkDoc& doc, const char* text) {
  if (auto* view = static_cast<CTessmarkView*>(doc.GetFirstView())) view->LogCtrl.AddLine(text, 1);
}

DWORD PingThreadProc(void* param) {
  // The thread's share of its record, released when the thread ends.
  std::unique_ptr<std::shared_ptr<PingThreadState>> share(
      static_cast<std::shared_ptr<PingThreadState>*>(param));
  PingThreadState& state = **share;
  if (state.Quit) return 0;
  do {
    HANDLE icmp = IcmpCreateFile();
    // An echo socket refused here is this machine's trouble, not the indicator's:
    // the connection is left alone and the next tick tries again.
    if (icmp != ICMP_INVALID_HANDLE) {
      IcmpSetCancelEvent(icmp, state.StopEvent);
      for (int i = 0; i < kEchoesPerCycle; ++i) {
        IP_OPTION_INFORMATION options{kEchoTtl, 0, 0, 0, nullptr};
        ICMP_ECHO_REPLY reply{};
        IcmpSendEcho(icmp, state.Address, nullptr, 0, &options, &reply, sizeof reply,
                     kEchoTimeoutMs);
        if (state.Quit) break;  // the stop cut the wait short
        if (reply.Status != IP_SUCCESS) {
          state.Link.PostCommand(ID_RESET_SOCKET);
          break;
        }
      }
      IcmpCloseHandle(icmp);
    }
    // Timer 1260 resumes the thread for the next cycle. Suspending first and
    // testing the flag after means a stop that came in between is not slept through.
    SuspendThread(state.Thread);
    if (!state.Quit) ThreadSuspendPoint();
  } while (!state.Quit);
  return 0;
}

}  // namespace

void CTessmarkDoc::StartTcpConnection() {
  // A start makes a pending reconnection moot: a reset asked for by an echo
  // that failed just before a close must not leave a second start armed.
  KillViewTimer(TIMER_RECONNECT);
  if (Socket) CloseSocket();  // a start over a standing connection must not leak it
  Socket = new CTermSocket(this);
  if (!Socket->Create(0, SOCK_STREAM,
                      FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE, nullptr)) {
    Connected = 0;
    delete Socket;
    Socket = nullptr;
    UpdateTitle();
    // Said last: the box's loop may start the connection again (a reset, the
    // reconnection timer), and that start must find the failed socket gone.
    AfxMessageBox(61221, MB_OK);
    return;
  }

  CString line;
  line.Format("Connecting %s port %d\r\n", Settings.IPAddress.c_str(), Settings.TCPPort);
  LogToView(*this, line);

  if (!Socket->Connect(Settings.IPAddress, static_cast<UINT>(Settings.TCPPort))) {
    const int error = CAsyncSocket::GetLastError();
    if (error != WSAEWOULDBLOCK) {
      // Refused before it began (an unknown host, no route): reported and retried
      // like any connect that fails later.
      OnSocketConnect(error);
      UpdateTitle();
      return;
    }
  }
  Connected = 1;

  // As on a serial line: a period below 1 ms would ask the indicator without pause.
  if (ProfileBlock.OnDemand && ProfileBlock.PollInterval > 0) {
    SetViewTimer(TIMER_POLL, static_cast<UINT>(ProfileBlock.PollInterval));
  }

  // Echoes go where the connection goes, also when the address text is a host name.
  Socket->GetConnectAddress(&IndicatorAddress);

  HANDLE probe = IcmpCreateFile();
  if (probe == ICMP_INVALID_HANDLE) {
    std::fputs("\nCould not load ICMP.DLL\n", stderr);
  } else {
    IcmpCloseHandle(probe);
    if (Settings.PingInterval != 0) {
      auto state = std::make_shared<PingThreadState>(this);
      state->Address = IndicatorAddress;
      if (WorkerThreadState::Start(state, PingThreadProc, CREATE_SUSPENDED)) {
        PingThread = std::move(state);
        SetViewTimer(TIMER_PING, static_cast<UINT>(Settings.PingInterval) * 1000u);
      }
    }
  }
  UpdateTitle();
}

void CTessmarkDoc::OnSocketReceive(int) {
  std::memset(SocketReadBuffer, 0, sizeof SocketReadBuffer);
  if (!Socket) return;
  const int n = Socket->Receive(SocketReadBuffer, kSocketReadBufferSize - 1, 0);
  // The end of the connection and read errors are OnSocketClose's business.
  if (n == 0 || n == SOCKET_ERROR) return;
  AssembleFrames(SocketReadBuffer, n);
}

void CTessmarkDoc::OnSocketSend(int) {}

void CTessmarkDoc::OnSocketConnect(int error) {
  if (error == 0) {
    Connected = 1;
  } else {
    Connected = 0;
    ConnectError = LoadStringResource(static_cast<unsigned>(error));
    CString line;
    line.Format("Socket Connect Error %d - %s\r\n", error, ConnectError.c_str());
    LogToView(*this, line);
    KillViewTimer(TIMER_PING);
    StopPingThread();
    CloseSocket();
    SetViewTimer(TIMER_RECONNECT, kReconnectMs);
  }
  UpdateAllViews(nullptr, HINT_CONNECTION);
}

void CTessmarkDoc::OnSocketClose(int) {
  LogToView(*this, "Indicator disconnected\r\n");
  Connected = 0;
  UpdateAllViews(nullptr, HINT_CONNECTION);
  KillViewTimer(TIMER_PING);
  StopPingThread();
  if (Socket) CloseSocket();
  SetViewTimer(TIMER_RECONNECT, kReconnectMs);
}

void CTessmarkDoc::CloseSocket() {
  // Every caller has stopped the ping thread already except the destructor,
  // which must not leave a thread behind that still holds the document.
  StopPingThread();
  if (Socket) {
    Socket->ShutDown(CAsyncSocket::sends);
    char discard[256];
    for (int i = 0; i < kMaxDrainReads; ++i) {
      const int n = Socket->Receive(discard, sizeof discard);
      if (n == 0 || n == SOCKET_ERROR) break;
    }
    Socket->ShutDown(CAsyncSocket::both);
    Socket->Close();
    delete Socket;
  }
  Connected = 0;
  Socket = nullptr;
}

void CTessmarkDoc::ResetSocket() {
  KillViewTimer(TIMER_PING);
  StopPingThread();
  LogToView(*this, "Reset Socket\r\n");
  if (Socket) CloseSocket();
  Sleep(kResetPauseMs);
  StartCommunications();
}

void CTessmarkDoc::ResumePingThread() {
  if (PingThread) ResumeThread(PingThread->Thread);
}

void CTessmarkDoc::StopPingThread() {
  if (!PingThread) return;
  std::shared_ptr<PingThreadState> state = std::move(PingThread);
  PingThread = nullptr;
  state->Quit = 1;
  state->Stop(kPingStopWaitMs);
}
