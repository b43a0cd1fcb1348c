// CComm over a pseudo-terminal: opening, line settings as the device keeps
// them, reads and writes, the event wait and its cancellation from another
// thread, hang-up and modem lines.
#include "platform/serial/comm_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "indicator/comm.h"
#include "platform/sync/event.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::PtyPair;
using Clock = std::chrono::steady_clock;

std::string ErrorText(DWORD code) {
  char text[256];
  DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  return std::string(text, n);
}

termios Attributes(int fd) {
  termios tio{};
  EXPECT_EQ(::tcgetattr(fd, &tio), 0) << std::strerror(errno);
  return tio;
}

// Waits for the next receive event and reads what is queued.
std::string ReadEvent(CComm& comm) {
  EXPECT_TRUE(comm.WaitEvent());
  EXPECT_EQ(comm.WaitEventResult(TRUE) & EV_RXCHAR, EV_RXCHAR);
  BYTE buffer[1024];
  int n = comm.Read(buffer, sizeof buffer, FALSE);
  return std::string(reinterpret_cast<char*>(buffer), n > 0 ? static_cast<size_t>(n) : 0);
}

// A port opened on a fresh pseudo-terminal.
class CommOnPty : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(comm.IsOpen()) << ErrorText(comm.LastError); }
  PtyPair pty;
  CComm comm{pty.slave_path().c_str()};
};

// --- names ------------------------------------------------------------------------

struct NameCase {
  const char* name;
  const char* path;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "port \"" << c.name << '"';
}

class PortNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PortNameTest, MapsToDevicePath) {
  EXPECT_EQ(SerialDevicePath(GetParam().name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Names, PortNameTest,
                         testing::Values(NameCase{"COM1", "/dev/ttyS0"},
                                         NameCase{"com3", "/dev/ttyS2"},
                                         NameCase{"\\\\.\\COM12", "/dev/ttyS11"},
                                         NameCase{"/dev/pts/7", "/dev/pts/7"},
                                         NameCase{"\\\\.\\/dev/ttyUSB0", "/dev/ttyUSB0"},
                                         NameCase{"ttyACM0", "/dev/ttyACM0"}));

// --- opening ------------------------------------------------------------------------

TEST_F(CommOnPty, Open_DefaultsReachTheDevice) {
  EXPECT_EQ(comm.LastError, 0u) << ErrorText(comm.LastError);
  termios tio = Attributes(pty.slave());
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG)) << "the port must be raw";
  EXPECT_EQ(tio.c_cc[VSTART], 17);
  EXPECT_EQ(tio.c_cc[VSTOP], 19);
}

// Waits until the slave side of the pair holds `count` bytes to read: the pty
// moves what the master wrote over in its own time.
bool QueuedAtSlave(const PtyPair& pty, int count) {
  const auto deadline = Clock::now() + 5s;
  int queued = 0;
  while (::ioctl(pty.slave(), FIONREAD, &queued) == 0 && queued < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return queued >= count;
}

TEST(CommOpen, PurgesWhatWasQueuedBeforeTheOpen) {
  PtyPair pty;
  ASSERT_TRUE(pty.Write("stale bytes"));
  ASSERT_TRUE(QueuedAtSlave(pty, 11));
  CComm comm(pty.slave_path().c_str());
  ASSERT_TRUE(comm.IsOpen());
  COMSTAT status;
  DWORD errors = 0;
  ASSERT_TRUE(comm.ClearError(&status, &errors));
  EXPECT_EQ(status.cbInQue, 0u);
}

struct OpenFailureCase {
  const char* what;
  int expected_errno;
};

class CommOpenFailure : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(CommOpenFailure, LeavesHandleInvalidWithSystemText) {
  tarvex::test::TempDir dir;
  PtyPair pty;
  std::unique_ptr<CComm> holder;
  std::string device;
  int socket_fd = -1;
  switch (GetParam().expected_errno) {
    case ENOENT:
      device = (dir / "no-such-port").string();
      break;
    case EBUSY:
      device = pty.slave_path();
      holder = std::make_unique<CComm>(device.c_str());
      ASSERT_TRUE(holder->IsOpen());
      break;
    case ENOTTY:
      device = (dir / "plain-file").string();
      tarvex::test::WriteBytes(device, {'x'});
      break;
    case ENXIO: {
      // errno 6 shares its number with the Windows "invalid handle" code.
      device = (dir / "socket").string();
      socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", device.c_str());
      ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      break;
    }
  }
  CComm comm(device.c_str());
  EXPECT_FALSE(comm.IsOpen());
  EXPECT_EQ(comm.LastError, ErrorFromErrno(GetParam().expected_errno));
  EXPECT_EQ(ErrorText(comm.LastError), std::strerror(GetParam().expected_errno));
  if (socket_fd >= 0) ::close(socket_fd);
}

// The port calls look a port up from its handle at every call; a handle of
// another kind of object, or none at all, is refused, never taken for a port.
TEST(CommHandles, AHandleThatIsNoPortIsRefused) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  for (HANDLE handle : {event, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    DWORD mask = 0;
    SetLastError(0);
    EXPECT_FALSE(GetCommMask(handle, &mask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ClearCommError(handle, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  CloseHandle(event);
}

TEST(CommErrorText, WindowsCodesKeepTheirOwnTexts) {
  EXPECT_EQ(ErrorText(ERROR_INVALID_HANDLE), "The handle is invalid.");
  EXPECT_EQ(ErrorText(ErrorFromErrno(ENXIO)), std::strerror(ENXIO));
}

INSTANTIATE_TEST_SUITE_P(Failures, CommOpenFailure,
                         testing::Values(OpenFailureCase{"missing", ENOENT},
                                         OpenFailureCase{"in use", EBUSY},
                                         OpenFailureCase{"not a terminal", ENOTTY},
                                         OpenFailureCase{"socket file", ENXIO}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& c : name) c = std::isalnum(c) ? c : '_';
                           return name;
                         });

// --- line settings ---------------------------------------------------------------

// The speed code of a rate set through the arbitrary-rate interface (BOTHER).
constexpr speed_t kArbitraryRate = 0010000;

struct LineCase {
  DWORD baud;
  char parity;
  BYTE data_bits;
  int stop_code;
  speed_t speed;
  bool two_stop_bits;
  bool odd_flag;  // PARODD, which a pty keeps; PARENB and CS7 it does not
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.baud << " baud, parity " << c.parity << ", " << static_cast<int>(c.data_bits)
      << " data bits, stop bits code " << c.stop_code;
}

class CommLineSettings : public testing::TestWithParam<LineCase> {};

TEST_P(CommLineSettings, DeviceKeepsWhatItCan) {
  const LineCase& c = GetParam();
  PtyPair pty;
  CComm comm(pty.slave_path().c_str());
  ASSERT_TRUE(comm.IsOpen());
  ASSERT_TRUE(comm.SetBaud(c.baud)) << ErrorText(comm.LastError);
  ASSERT_TRUE(comm.SetParityDataStop(c.parity, c.data_bits, c.stop_code));
  termios tio = Attributes(pty.slave());
  EXPECT_EQ(::cfgetospeed(&tio), c.speed);
  EXPECT_EQ(static_cast<bool>(tio.c_cflag & CSTOPB), c.two_stop_bits);
  EXPECT_EQ(static_cast<bool>(tio.c_cflag & PARODD), c.odd_flag);
  // What the port reports back is what the device kept.
  DCB dcb;
  ASSERT_TRUE(GetCommState(comm.PortHandle, &dcb));
  EXPECT_EQ(dcb.BaudRate, c.baud);
  EXPECT_EQ(dcb.StopBits, c.two_stop_bits ? TWOSTOPBITS : ONESTOPBIT);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommLineSettings,
                         testing::Values(LineCase{19200, 'N', 8, 10, B19200, false, false},
                                         LineCase{9600, 'E', 8, 20, B9600, true, false},
                                         LineCase{4800, 'O', 7, 15, B4800, false, true},
                                         LineCase{115200, 'X', 8, 20, B115200, true, false},
                                         LineCase{1200, 'O', 8, 10, B1200, false, true},
                                         // Outside the speed table: the arbitrary-rate code.
                                         LineCase{56700, 'N', 8, 10, kArbitraryRate, false, false},
                                         LineCase{12345, 'N', 8, 10, kArbitraryRate, false,
                                                  false}));

struct RefusedCase {
  const char* what;
  DWORD baud;
  BYTE data_bits;
};

class CommRefusedSettings : public testing::TestWithParam<RefusedCase> {};

TEST_P(CommRefusedSettings, LeavesPreviousSettings) {
  PtyPair pty;
  CComm comm(pty.slave_path().c_str());
  ASSERT_TRUE(comm.IsOpen());
  ASSERT_TRUE(comm.SetBaud(19200));
  EXPECT_FALSE(comm.SetBaud(GetParam().baud) &&
               comm.SetParityDataStop('N', GetParam().data_bits, 10));
  EXPECT_EQ(comm.LastError, ErrorFromErrno(EINVAL));
  termios tio = Attributes(pty.slave());
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

INSTANTIATE_TEST_SUITE_P(Refused, CommRefusedSettings,
                         testing::Values(RefusedCase{"zero_baud", 0, 8},
                                         RefusedCase{"four_data_bits", 19200, 4},
                                         RefusedCase{"nine_data_bits", 19200, 9}),
                         [](const auto& info) { return std::string(info.param.what); });

// A real UART makes 56700 and refuses what its clock cannot reach; the port
// reports that refusal like any refused line setting. Runs where such a device
// exists and can be opened (the first on-board serial port).
TEST(CommRealUart, TakesTheRateOutsideTheTableAndRefusesOneBeyondItsClock) {
  const char* device = "/dev/ttyS0";
  int probe = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  serial_struct info{};
  const bool uart = probe >= 0 && ::ioctl(probe, TIOCGSERIAL, &info) == 0 && info.type != 0;
  if (probe >= 0) ::close(probe);
  if (!uart) GTEST_SKIP() << device << " is no UART here (or is in use): nothing to set 56700 on";
  CComm comm(device);
  ASSERT_TRUE(comm.IsOpen()) << ErrorText(comm.LastError);
  DCB before;
  ASSERT_TRUE(GetCommState(comm.PortHandle, &before));
  EXPECT_TRUE(comm.SetBaud(56700)) << ErrorText(comm.LastError);
  DCB dcb;
  ASSERT_TRUE(GetCommState(comm.PortHandle, &dcb));
  EXPECT_EQ(dcb.BaudRate, 56700u);
  EXPECT_FALSE(comm.SetBaud(50000000));
  EXPECT_EQ(comm.LastError, ErrorFromErrno(EINVAL));
  SetCommState(comm.PortHandle, &before);
}

TEST_F(CommOnPty, FlowControl_HandshakesReachTheDevice) {
  ASSERT_TRUE(comm.SetFlowControl(0x12, 100, 100, 0x11, 0x13));
  termios tio = Attributes(pty.slave());
  EXPECT_TRUE(tio.c_cflag & CRTSCTS);
  EXPECT_TRUE(tio.c_iflag & IXON);
  EXPECT_TRUE(tio.c_iflag & IXOFF);
  ASSERT_TRUE(comm.SetFlowControl(0, 100, 100, 0x11, 0x13));
  tio = Attributes(pty.slave());
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
}

// --- reading, writing, waiting -------------------------------------------------------

TEST_F(CommOnPty, Io_BytesBothWaysIncludingHighValues) {
  std::string in = "\n  1234 kg\r\x80\xff";
  ASSERT_TRUE(pty.Write(in));
  EXPECT_EQ(ReadEvent(comm), in);

  const std::string out = "\nW\r\x00\xfe";
  EXPECT_EQ(comm.Write(reinterpret_cast<const BYTE*>(out.data()), static_cast<int>(out.size())),
            static_cast<int>(out.size()));
  EXPECT_EQ(pty.Read(out.size(), 1s), out);
}

TEST_F(CommOnPty, Io_QueuedBytesBeyondOneReadRaiseTheNextEventAtOnce) {
  // Nothing more arrives after the first block: the rest must not wait for it.
  std::string block(3000, 'x');
  ASSERT_TRUE(pty.Write(block));
  std::string got;
  auto deadline = Clock::now() + 2s;
  while (got.size() < block.size() && Clock::now() < deadline) got += ReadEvent(comm);
  EXPECT_EQ(got, block);
}

TEST_F(CommOnPty, Io_ReadWithoutQueuedBytesReadsNothing) {
  BYTE buffer[16];
  EXPECT_EQ(comm.Read(buffer, sizeof buffer, FALSE), 0);
  EXPECT_EQ(comm.LastError, 0u);
}

TEST_F(CommOnPty, Io_WaitWithoutEventsIsIncomplete) {
  ASSERT_TRUE(comm.WaitEvent());
  EXPECT_EQ(comm.WaitEventResult(FALSE), 0u);
  EXPECT_EQ(comm.LastError, 0u);
  ASSERT_TRUE(pty.Write("x"));
  EXPECT_EQ(comm.WaitEventResult(TRUE), static_cast<DWORD>(EV_RXCHAR));
}

TEST_F(CommOnPty, Io_WriteThatCannotDrainEndsShortAfterTheTimeOut) {
  ASSERT_TRUE(comm.SetWriteTimeouts(0, 200));
  std::vector<BYTE> big(1 << 20, 'w');  // far more than a pty buffers; nobody reads the master
  auto start = Clock::now();
  int written = comm.Write(big.data(), static_cast<int>(big.size()));
  auto took = Clock::now() - start;
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int>(big.size()));
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 2s);
}

TEST_F(CommOnPty, Io_HangUpEndsTheWaitWithDeviceRemoved) {
  ASSERT_TRUE(comm.WaitEvent());
  std::thread hang([&] {
    std::this_thread::sleep_for(20ms);
    pty.HangUp();
  });
  EXPECT_EQ(comm.WaitEventResult(TRUE), 0u);
  hang.join();
  EXPECT_EQ(comm.LastError, ERROR_DEVICE_REMOVED);
  EXPECT_FALSE(comm.WaitEvent());
  EXPECT_EQ(ErrorText(comm.LastError), "The device has been removed.");
}

// Reads under the time-outs a caller may set: what comes back and how long it takes.
struct ReadTimeoutCase {
  const char* what;
  DWORD interval, multiplier, constant;
  BOOL whole;
  int queued;    // bytes the indicator sent before the read
  int late;      // bytes it sends 100 ms into the read (0: none)
  int expected;  // bytes the read returns
  int min_ms, max_ms;
};

class CommReadTimeouts : public testing::TestWithParam<ReadTimeoutCase> {};

TEST_P(CommReadTimeouts, ReturnWhatCameInTime) {
  const ReadTimeoutCase& c = GetParam();
  PtyPair pty;
  CComm comm(pty.slave_path().c_str());
  ASSERT_TRUE(comm.IsOpen());
  ASSERT_TRUE(comm.SetReadTimeouts(c.interval, c.multiplier, c.constant));
  ASSERT_TRUE(pty.Write(std::string(static_cast<size_t>(c.queued), 'q')));
  ASSERT_TRUE(QueuedAtSlave(pty, c.queued));
  std::thread late([&] {
    if (c.late == 0) return;
    std::this_thread::sleep_for(100ms);
    pty.Write(std::string(static_cast<size_t>(c.late), 'l'));
  });
  BYTE buffer[64];
  auto start = Clock::now();
  int n = comm.Read(buffer, 10, c.whole);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  late.join();
  EXPECT_EQ(n, c.expected);
  EXPECT_EQ(comm.LastError, 0u) << "a read that ran out of time is no failure";
  EXPECT_GE(ms, c.min_ms);
  EXPECT_LE(ms, c.max_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, CommReadTimeouts,
    testing::Values(
        // The port's own setting: at once, with what is queued. A read that
        // waited instead would wait for ever, so the bound is as loose as the others'.
        ReadTimeoutCase{"at_once_whole", MAXDWORD, 0, 0, TRUE, 4, 0, 4, 0, 600},
        ReadTimeoutCase{"at_once_queued_only", MAXDWORD, 0, 0, FALSE, 4, 0, 4, 0, 600},
        // A total time-out waits for the rest and ends short when it does not come.
        ReadTimeoutCase{"total_ends_short", 0, 0, 200, TRUE, 4, 0, 4, 180, 600},
        ReadTimeoutCase{"total_filled_by_late_bytes", 0, 0, 1000, TRUE, 4, 6, 10, 80, 600},
        // The interval time-out ends the read once the bytes stop coming.
        ReadTimeoutCase{"interval_gap", 50, 0, 0, TRUE, 4, 0, 4, 40, 600}),
    [](const auto& info) { return std::string(info.param.what); });

// --- the reader thread -----------------------------------------------------------------

// A reader that counts the bytes it receives until its wait ends empty.
struct Reader {
  explicit Reader(CComm* port) : comm(port) {}
  CComm* comm;
  std::atomic<int> bytes{0};
  std::atomic<bool> waiting{false};
};

DWORD ReaderProc(void* param) {
  auto* reader = static_cast<Reader*>(param);
  if (!reader->comm->WaitEvent()) return static_cast<DWORD>(-1);
  for (;;) {
    reader->waiting = true;
    DWORD mask = reader->comm->WaitEventResult(TRUE);
    if (mask == 0) return 7;
    BYTE buffer[1024];
    reader->bytes += reader->comm->Read(buffer, sizeof buffer, FALSE);
    reader->comm->WaitEvent();
  }
}

TEST_F(CommOnPty, Thread_StopThreadEndsAPendingWaitPromptly) {
  Reader reader{&comm};
  ASSERT_TRUE(comm.StartThread(ReaderProc, &reader));
  ASSERT_TRUE(pty.Write("12345"));
  auto deadline = Clock::now() + 2s;
  while (reader.bytes < 5 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(reader.bytes, 5);

  auto start = Clock::now();
  EXPECT_EQ(comm.StopThread(), 7u);
  EXPECT_LT(Clock::now() - start, 200ms);
  EXPECT_EQ(comm.ThreadHandle, nullptr);
  EXPECT_EQ(comm.ThreadId, 0u);
}

TEST_F(CommOnPty, Thread_StopRightAfterStartNeverHangs) {
  // The thread may not have armed its wait, or even set its mask, when the mask is cleared.
  for (int i = 0; i < 200; ++i) {
    Reader reader{&comm};
    ASSERT_TRUE(comm.StartThread(
        [](void* p) -> DWORD {
          auto* r = static_cast<Reader*>(p);
          r->comm->SetMask(EV_RXCHAR | EV_CTS);
          return ReaderProc(p);
        },
        &reader));
    // A stop that hangs would otherwise only meet the test runner's time-out.
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::thread watchdog([&, i] {
      std::unique_lock lock(mutex);
      if (!stopped.wait_for(lock, 10s, [&] { return done; })) {
        std::fprintf(stderr, "StopThread hung at start %d\n", i);
        std::abort();
      }
    });
    comm.StopThread();
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    stopped.notify_one();
    watchdog.join();
    ASSERT_EQ(comm.ThreadHandle, nullptr) << "stop " << i << " left the thread";
  }
}

TEST_F(CommOnPty, Thread_SecondStartIsRefused) {
  Reader reader{&comm};
  ASSERT_TRUE(comm.StartThread(ReaderProc, &reader));
  EXPECT_FALSE(comm.StartThread(ReaderProc, &reader));
  EXPECT_EQ(comm.LastError, ERROR_ALREADY_EXISTS);
  comm.StopThread();
}

TEST(CommThread, DestructorStopsTheThreadWhileBytesArrive) {
  PtyPair pty;
  Reader reader{nullptr};
  std::atomic<bool> writing{true};
  std::thread indicator([&] {
    while (writing) pty.Write("\n   100        k\r");
  });
  {
    CComm comm(pty.slave_path().c_str());
    ASSERT_TRUE(comm.IsOpen());
    reader.comm = &comm;
    ASSERT_TRUE(comm.StartThread(ReaderProc, &reader));
    auto deadline = Clock::now() + 2s;
    while (reader.bytes == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  // The thread ended inside the destructor, with bytes still coming.
  int bytes = reader.bytes;
  writing = false;
  indicator.join();
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(reader.bytes, bytes);
}

// --- modem lines ------------------------------------------------------------------------

TEST_F(CommOnPty, ModemLines_PseudoTerminalHasNoneAndSaysSo) {
  DWORD status = 0xFFFF;
  EXPECT_FALSE(comm.GetModemStatus(&status));
  EXPECT_EQ(comm.LastError, ErrorFromErrno(ENOTTY));
}

struct ModemCase {
  const char* what;
  DWORD before;
  DWORD after;
  DWORD mask;
  DWORD events;
};

class CommModemEvents : public testing::TestWithParam<ModemCase> {};

TEST_P(CommModemEvents, LineChangeWakesTheWait) {
  const ModemCase& c = GetParam();
  tarvex::test::ScopedModemLines lines(c.before);
  PtyPair pty;
  CComm comm(pty.slave_path().c_str());
  ASSERT_TRUE(comm.IsOpen());
  ASSERT_TRUE(comm.SetMask(c.mask));
  ASSERT_TRUE(comm.WaitEvent());
  std::mutex mutex;
  std::condition_variable woke;
  bool returned = false;
  std::thread mover([&] {
    std::this_thread::sleep_for(10ms);
    lines.Set(c.after);
    // A received byte ends the wait where the change is masked out. Where the
    // change is seen, the byte comes only if the change did not end the wait
    // in time: a fixed pause let a slow machine report both at once.
    const auto grace = c.events == EV_RXCHAR ? 50ms : 5000ms;
    std::unique_lock lock(mutex);
    if (!woke.wait_for(lock, grace, [&] { return returned; })) pty.Write("z");
  });
  DWORD events = comm.WaitEventResult(TRUE);
  {
    std::lock_guard lock(mutex);
    returned = true;
  }
  woke.notify_one();
  mover.join();
  EXPECT_EQ(events, c.events);
  DWORD status = 0;
  ASSERT_TRUE(comm.GetModemStatus(&status));
  EXPECT_EQ(status, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommModemEvents,
    testing::Values(ModemCase{"dsr_drops", MS_CTS_ON | MS_DSR_ON, MS_CTS_ON, 0xB9, EV_DSR},
                    ModemCase{"cts_and_cd_rise", 0, MS_CTS_ON | MS_RLSD_ON, 0xB9, EV_CTS | EV_RLSD},
                    ModemCase{"ring_masked_out", 0, MS_RING_ON, EV_RXCHAR | EV_DSR, EV_RXCHAR},
                    ModemCase{"ring_seen", 0, MS_RING_ON, EV_RXCHAR | EV_RING, EV_RING}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

namespace {

// The line-change watcher is interrupted by a signal; were its handler not
// installed, that signal would end the program, so a refused handler must be
// reported and the watcher never started.
TEST(ModemWakeSignal, AHandlerThatCannotBeInstalledIsReported) {
  EXPECT_FALSE(tarvex::serial::InstallWakeHandler(SIGKILL));
  EXPECT_FALSE(tarvex::serial::InstallWakeHandler(0));
  EXPECT_TRUE(tarvex::serial::InstallWakeHandler(SIGRTMIN + 4));
}

}  // namespace
