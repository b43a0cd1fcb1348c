// The rich-edit model: line arithmetic, selection, and what a toolkit host is told.
#include "platform/window/richedit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct LineCase {
  const char* name;
  const char* text;
  int lines;
  std::vector<int> starts;   // LineIndex of each line
  std::vector<int> lengths;  // LineLength at each line's start
};

class RichEditLines : public ::testing::TestWithParam<LineCase> {};

// Gives a test access to the model without a window.
class Model : public CRichEditCtrl {
 public:
  Model() { Create(WS_CHILD, {}, nullptr, 1); }
  void Set(const char* text) {
    SetSel(0, -1);
    ReplaceSel(text);
  }
};

TEST_P(RichEditLines, CountsIndexesAndLengths) {
  const LineCase& c = GetParam();
  Model m;
  m.Set(c.text);
  EXPECT_EQ(m.GetLineCount(), c.lines);
  for (int i = 0; i < c.lines; ++i) {
    EXPECT_EQ(m.LineIndex(i), c.starts[i]) << "line " << i;
    EXPECT_EQ(m.LineLength(c.starts[i]), c.lengths[i]) << "line " << i;
  }
  EXPECT_EQ(m.LineIndex(c.lines), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RichEditLines,
    ::testing::Values(LineCase{"Empty", "", 1, {0}, {0}}, LineCase{"NoBreak", "abc", 1, {0}, {3}},
                      LineCase{"CrLf", "ab\r\ncde\r\n", 3, {0, 4, 9}, {2, 3, 0}},
                      LineCase{"BareLf", "ab\ncd", 2, {0, 3}, {2, 2}},
                      LineCase{"BareCr", "ab\rcd", 2, {0, 3}, {2, 2}},
                      LineCase{"CrCrLf", "a\r\r\nb", 3, {0, 2, 4}, {1, 0, 1}},
                      LineCase{"Mixed", "\r\n\nx", 3, {0, 2, 3}, {0, 0, 1}},
                      LineCase{"TrailingCr", "ab\r", 2, {0, 3}, {2, 0}},
                      LineCase{"LfCr", "\n\r", 3, {0, 1, 2}, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Applies every change it is told to its own copy, as a toolkit widget would.
class MirrorHost : public ChildControlHost {
 public:
  std::string text;
  long sel_start = 0, sel_end = 0;
  ControlRect rect;
  bool fixed_font = false;
  bool* destroyed;
  explicit MirrorHost(bool* destroyed_flag) : destroyed(destroyed_flag) {}
  void Replace(long start, long end, std::string_view t) override {
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), t);
    sel_start = sel_end = start + static_cast<long>(t.size());
  }
  void SetSel(long s, long e) override { sel_start = s, sel_end = e; }
  void SetText(std::string_view t) override { text = t; }
  void Move(const ControlRect& r, bool) override { rect = r; }
  void UseFixedPitchFont() override { fixed_font = true; }
  void Destroy() override {
    *destroyed = true;
    delete this;
  }
};

class MirrorParentHost : public WndHost, public ChildControlFactory {
 public:
  MirrorHost* last = nullptr;
  ControlKind kind{};
  DWORD style = 0;
  UINT id = 0;
  bool destroyed = false;
  bool Post(CWnd*, UINT, WPARAM, LPARAM) override { return true; }
  bool SetTimer(CWnd*, UINT_PTR, UINT) override { return true; }
  bool KillTimer(CWnd*, UINT_PTR) override { return true; }
  ChildControlHost* CreateChildControl(CWnd*, ControlKind k, DWORD s, const ControlRect& r, UINT i,
                                       std::string_view text) override {
    kind = k, style = s, id = i;
    last = new MirrorHost(&destroyed);
    last->rect = r;
    last->text = text;
    return last;
  }
};

TEST(RichEditHost, HostSeesTheSameTextAndSelectionAsTheModel) {
  MirrorParentHost host;
  CWnd parent;
  parent.SetHost(&host);
  {
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | ES_MULTILINE, {0, 10, 50, 60}, &parent, 7));
    ASSERT_NE(host.last, nullptr);
    EXPECT_EQ(host.kind, ControlKind::RichEdit);
    EXPECT_EQ(host.id, 7u);
    EXPECT_EQ(host.last->rect, (ControlRect{0, 10, 50, 60}));

    const char* steps[] = {"one\r\n", "two\r\n", "three\r\n"};
    for (const char* s : steps) {
      edit.SetSel(-1, -1);
      edit.ReplaceSel(s);
    }
    edit.SetSel(0, edit.LineIndex(1));
    edit.ReplaceSel("");
    edit.SetSel(-1, -1);
    edit.ReplaceSel("four\r\n");
    EXPECT_EQ(host.last->text, edit.GetText());
    long s, e;
    edit.GetSel(s, e);
    EXPECT_EQ(host.last->sel_start, s);
    EXPECT_EQ(host.last->sel_end, e);
    EXPECT_EQ(edit.GetText(), "two\r\nthree\r\nfour\r\n");

    edit.MoveWindow({0, 20, 80, 90});
    EXPECT_EQ(host.last->rect, (ControlRect{0, 20, 80, 90}));
    EXPECT_FALSE(host.destroyed);
  }
  EXPECT_TRUE(host.destroyed);
}

TEST(RichEditHost, StaticTextReachesItsHost) {
  MirrorParentHost host;
  CWnd parent;
  parent.SetHost(&host);
  CStatic label;
  label.Create("", WS_CHILD | SS_CENTER, {1, 2, 3, 4}, &parent, 0xFFFF);
  EXPECT_EQ(host.kind, ControlKind::Static);
  label.SetWindowText("Connected");
  EXPECT_EQ(host.last->text, "Connected");
  EXPECT_EQ(label.GetWindowText(), "Connected");
}

TEST(RichEditSelection, OutOfRangeSelectionIsClampedNotTrusted) {
  Model m;
  m.Set("abc");
  m.SetSel(10, 20);
  m.ReplaceSel("d");
  EXPECT_EQ(m.GetText(), "abcd");
  m.SetSel(3, 1);
  m.ReplaceSel("");
  EXPECT_EQ(m.GetText(), "ad");
}

}  // namespace
