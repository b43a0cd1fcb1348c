// The real program on a virtual X server: a data folder with two watched-folder
// indicators, a second copy that brings the first one's main window forward,
// and a screenshot of that window with its two tiled indicator windows, saved
// in the test output folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"
#include "support/xvfb.h"

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
  tarvex::test::Xvfb display("1280x800x24");
  ASSERT_TRUE(display.ok()) << "Xvfb did not start (scripts/setup installs it)";

  tarvex::test::TempDir root;
  const std::string common = root.folder() + "common/";
  const std::string data = common + "Halvorik Scale Mfg/Tarvex_2_30/";
  ASSERT_TRUE(tarvex::test::WriteWatchDataFolder(data, root.folder() + "drop/", 2));
  fs::create_directories(root / "runtime");
  const std::vector<std::string> env = {
      "DISPLAY=" + display.display(),     "QT_QPA_PLATFORM=xcb",
      "TARVEX_COMMON_APPDATA=" + common,  "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
      "XDG_CONFIG_HOME=" + root.folder(), "QT_QPA_PLATFORMTHEME="};

  std::unique_ptr<HeldShift> shift;
  if (GetParam().shift_held) {
    shift = std::make_unique<HeldShift>(display.display());
    ASSERT_TRUE(shift->held());
  }
  tarvex::test::ChildProcess first({program}, env);
  // The first copy is up when it listens for a second one.
  fs::path channel = root / "runtime" / ("tarvex-" + std::to_string(getuid())) / "Tarvex.sock";
  auto end = std::chrono::steady_clock::now() + 15s;
  while (!fs::exists(channel) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(fs::exists(channel)) << "the program did not start";
  // A second copy ends at once; the first comes forward once its indicators are
  // open (its title then begins "Tarvex "), so knock until it has.
  auto titled = [&] {
    for (const std::string& name : TopLevelNames(display.display())) {
      if (name.rfind(GetParam().title, 0) == 0) return true;
    }
    return false;
  };
  end = std::chrono::steady_clock::now() + 20s;
  do {
    tarvex::test::ChildProcess second({program}, env);
    const int code = second.Wait(15000ms);
    ASSERT_NE(code, -1) << "the second copy did not end";
    ASSERT_LT(code, 128);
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
    saved = SaveScreen(display.display(), out, &shot);
    if (saved && colours(shot) > 4) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  first.Signal(SIGTERM);
  if (first.Wait(5000ms) == -1) first.Signal(SIGKILL);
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
