// A view on a window host that records what the view asks of its window, with a
// document the test fills in, and a record of every call the view makes out of itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "log_env.h"
#include "platform/window/dc.h"
#include "platform/window/keystate.h"
#include "platform/window/richedit.h"

namespace tarvex::test::view {

// One thing the view did, in the order it happened.
struct ViewEvent {
  enum Kind { Call, SetTimer, KillTimer } kind;
  int what;  // ViewCall, or the timer id
  WPARAM arg = 0;
  friend bool operator==(const ViewEvent&, const ViewEvent&) = default;
};

inline ViewEvent Called(ViewCall c, WPARAM arg = 0) {
  return {ViewEvent::Call, static_cast<int>(c), arg};
}
inline ViewEvent Armed(UINT_PTR id) {
  return {ViewEvent::SetTimer, static_cast<int>(id), 0};
}
inline ViewEvent Killed(UINT_PTR id) {
  return {ViewEvent::KillTimer, static_cast<int>(id), 0};
}

class RecordingView : public CTessmarkView {
 public:
  std::vector<ViewEvent>* events = nullptr;

 protected:
  void Perform(ViewCall call, WPARAM arg) override { events->push_back(Called(call, arg)); }
};

// Text drawn, with fixed metrics: 8 px characters, 13 px high, 2 px leading.
class RecordingDC : public CDC {
 public:
  struct Text {
    int x, y;
    std::string text;
  };
  std::vector<Text>* drawn;
  explicit RecordingDC(std::vector<Text>* out) : drawn(out) {}
  BOOL TextOut(int x, int y, const char* text, int count) override {
    drawn->push_back({x, y, std::string(text, static_cast<size_t>(count))});
    return TRUE;
  }
  BOOL GetTextMetrics(TEXTMETRIC* tm) const override {
    *tm = TEXTMETRIC{};
    tm->tmHeight = 13;
    tm->tmExternalLeading = 2;
    tm->tmAveCharWidth = 8;
    return TRUE;
  }
};

class RecordingControl : public ChildControlHost {
 public:
  ControlKind kind;
  DWORD style;
  UINT id;
  ControlRect rect;
  std::string text;
  bool fixed_font = false;
  RecordingControl(ControlKind k, DWORD s, UINT i, const ControlRect& r)
      : kind(k), style(s), id(i), rect(r) {}
  void Replace(long start, long end, std::string_view t) override {
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), t);
  }
  void SetSel(long, long) override {}
  void SetText(std::string_view t) override { text = t; }
  void Move(const ControlRect& r, bool) override { rect = r; }
  void UseFixedPitchFont() override { fixed_font = true; }
  void Destroy() override {}
};

class RecordingHost : public WndHost, public ChildControlFactory, public WndPainter {
 public:
  std::vector<ViewEvent> events;
  std::vector<RecordingDC::Text> drawn;
  std::vector<std::unique_ptr<RecordingControl>> controls;
  int invalidated = 0;

  bool Post(CWnd*, UINT, WPARAM, LPARAM) override { return true; }
  bool SetTimer(CWnd*, UINT_PTR id, UINT) override {
    events.push_back(Armed(id));
    return true;
  }
  bool KillTimer(CWnd*, UINT_PTR id) override {
    events.push_back(Killed(id));
    return true;
  }
  ChildControlHost* CreateChildControl(CWnd*, ControlKind kind, DWORD style,
                                       const ControlRect& rect, UINT id,
                                       std::string_view text) override {
    controls.push_back(std::make_unique<RecordingControl>(kind, style, id, rect));
    controls.back()->text = text;
    return controls.back().get();
  }
  std::unique_ptr<CDC> GetDC(CWnd*) override { return std::make_unique<RecordingDC>(&drawn); }
  void Invalidate(CWnd*, BOOL) override { ++invalidated; }

  RecordingControl* Control(UINT id) const {
    for (auto& c : controls)
      if (c->id == id) return c.get();
    return nullptr;
  }
};

// Modifier keys the test holds down.
class HeldKeys {
 public:
  HeldKeys() {
    previous_ = SetKeyStateSource([this](int vk) -> SHORT {
      return (vk == VK_SHIFT && shift) || (vk == VK_CONTROL && ctrl) || (vk == VK_MENU && alt)
                 ? static_cast<SHORT>(0x8000)
                 : 0;
    });
  }
  ~HeldKeys() { SetKeyStateSource(std::move(previous_)); }
  bool shift = false, ctrl = false, alt = false;
  void Release() { shift = ctrl = alt = false; }

 private:
  KeyStateSource previous_;
};

// A created view on a recording host, its document, held keys, and a private
// folder for the log lines the view writes.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.SetHost(&host);
    view.events = &host.events;
    doc.AddView(&view);
    ASSERT_EQ(view.SendMessage(WM_CREATE), 0);
    host.events.clear();
  }
  void TearDown() override { doc.RemoveView(&view); }

  LogEnvironment env;
  RecordingHost host;
  CTessmarkDoc doc;
  RecordingView view;
  HeldKeys keys;
};

}  // namespace tarvex::test::view
