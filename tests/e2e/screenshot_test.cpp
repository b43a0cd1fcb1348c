// The real program on a virtual X server: a data folder with two watched-folder
// indicators, a second copy that brings the first one's main window forward,
// and a screenshot of that window with its two tiled indicator windows, saved
// in the test output folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/watch_data_folder.h"

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process with its own environment additions; ended by its pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int out_fd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    if (out_fd >= 0) dup2(out_fd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

bool WaitExit(pid_t pid, int* status, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  if (!WaitExit(pid, &status, 5000ms)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// An X server of our own on a free display.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                  "-nolisten", "tcp"},
                 {});
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) name_ = ":" + std::to_string(std::atoi(buf));
  }
  ~VirtualDisplay() { Stop(pid_); }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The whole screen of `display` as a PNG.
bool SaveScreen(const std::string& display, const fs::path& file, QImage* shot) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  Window root = DefaultRootWindow(dpy);
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, root, &attrs);
  XImage* image = XGetImage(dpy, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) {
    XCloseDisplay(dpy);
    return false;
  }
  QImage out(attrs.width, attrs.height, QImage::Format_RGB32);
  for (int y = 0; y < attrs.height; ++y) {
    for (int x = 0; x < attrs.width; ++x) {
      out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(dpy);
  *shot = out;
  fs::create_directories(file.parent_path());
  return out.save(QString::fromStdString(file.string()), "PNG");
}

// The names of the top-level windows on `display`.
std::vector<std::string> TopLevelNames(const std::string& display) {
  std::vector<std::string> names;
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return names;
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent_return, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(dpy, children[i], &name) && name) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    XFree(children);
  }
  XCloseDisplay(dpy);
  return names;
}

// Holds the left SHIFT key down on a display while alive. The connection stays
// open meanwhile: the server may let go of keys of a client that leaves.
class HeldShift {
 public:
  explicit HeldShift(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    if (!dpy_) return;
    key_ = XKeysymToKeycode(dpy_, XK_Shift_L);
    held_ = XTestFakeKeyEvent(dpy_, key_, True, 0);
    XSync(dpy_, False);
  }
  ~HeldShift() {
    if (!dpy_) return;
    if (held_) XTestFakeKeyEvent(dpy_, key_, False, 0);
    XSync(dpy_, False);
    XCloseDisplay(dpy_);
  }
  bool held() const { return held_; }

 private:
  Display* dpy_;
  KeyCode key_ = 0;
  bool held_ = false;
};

struct ShotCase {
  const char* name;
  bool shift_held;      // while the program starts
  const char* title;    // the main window's title begins so
  const char* picture;  // file in the test output folder
};

class Screenshot : public testing::TestWithParam<ShotCase> {};

TEST_P(Screenshot, TheMainWindowComesForwardWithTwoTiledIndicatorWindows) {
  const std::string program = std::string(TARVEX_BINARY_DIR) + "/Tarvex";
  ASSERT_TRUE(fs::exists(program)) << "the program is built with the tests: " << program;
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (scripts/setup installs it)";

  tarvex::test::TempDir root;
  const std::string common = root.folder() + "common/";
  const std::string data = common + "Halvorik Scale Mfg/Tarvex_2_30/";
  ASSERT_TRUE(tarvex::test::WriteWatchDataFolder(data, root.folder() + "drop/", 2));
  fs::create_directories(root / "runtime");
  const std::vector<std::string> env = {
      "DISPLAY=" + display.name(),        "QT_QPA_PLATFORM=xcb",
      "TARVEX_COMMON_APPDATA=" + common,  "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
      "XDG_CONFIG_HOME=" + root.folder(), "QT_QPA_PLATFORMTHEME="};

  std::unique_ptr<HeldShift> shift;
  if (GetParam().shift_held) {
    shift = std::make_unique<HeldShift>(display.name());
    ASSERT_TRUE(shift->held());
  }
  pid_t first = Spawn({program}, env);
  // The first copy is up when it listens for a second one.
  fs::path channel = root / "runtime" / ("Tarvex-" + std::to_string(getuid()) + ".sock");
  auto end = std::chrono::steady_clock::now() + 15s;
  while (!fs::exists(channel) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(fs::exists(channel)) << "the program did not start";
  // A second copy ends at once; the first comes forward once its indicators are
  // open (its title then begins "Tarvex "), so knock until it has.
  auto titled = [&] {
    for (const std::string& name : TopLevelNames(display.name())) {
      if (name.rfind(GetParam().title, 0) == 0) return true;
    }
    return false;
  };
  end = std::chrono::steady_clock::now() + 20s;
  do {
    int status = -1;
    pid_t second = Spawn({program}, env);
    ASSERT_TRUE(WaitExit(second, &status, 15000ms)) << "the second copy did not end";
    ASSERT_TRUE(WIFEXITED(status));
    std::this_thread::sleep_for(200ms);
  } while (!titled() && std::chrono::steady_clock::now() < end);
  EXPECT_TRUE(titled()) << GetParam().title;
  shift.reset();

  // A shown window leaves more than the server's plain background; it paints
  // in its own time, so the screen is taken again until it has.
  auto colours = [](const QImage& image) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < 50; y += 7) {
      for (int x = 0; x < image.width() && seen.size() < 50; x += 7) {
        QRgb c = image.pixel(x, y);
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    }
    return seen.size();
  };
  QImage shot;
  fs::path out = fs::path(TARVEX_BINARY_DIR) / "test-output" / GetParam().picture;
  bool saved = false;
  end = std::chrono::steady_clock::now() + 10s;
  do {
    saved = SaveScreen(display.name(), out, &shot);
    if (saved && colours(shot) > 4) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  Stop(first);
  ASSERT_TRUE(saved) << out;
  const size_t seen = colours(shot);
  EXPECT_GT(seen, 4u) << "the screen is blank: " << out;
  std::printf("screenshot: %s\n", out.c_str());
}

// SHIFT held at start disables communications for every indicator: both windows
// open with that title.
INSTANTIATE_TEST_SUITE_P(
    E2e, Screenshot,
    testing::Values(ShotCase{"Running", false,
                             "Tarvex - Scale 2  Watch File: ", "screenshot_main_window.png"},
                    ShotCase{"ShiftHeldAtStart", true, "Tarvex - Communications Disabled",
                             "screenshot_shift_held.png"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
