// The output host of a document: binding to a plug-in of CapDLLs (the recording
// test plug-in, the text plug-in), sharing, the dated target and the daily
// restart, the output timers, and the stable and timed weight outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/doclist.h"
#include "app/tessmark_app.h"
#include "doc_fixture.h"
#include "indicator/capdll.h"
#include "indicator/client_line.h"
#include "indicator/tessmarkdoc.h"
#include "netserver/netserver.h"
#include "platform/core/at_rest.h"
#include "printparser_log.h"
#include "support/file_text.h"
#include "support/local_noon.h"
#include "support/message_box_recorder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_plugins_and_clock.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;
using Timer = DocPostView::Timer;

// A document with a recording view, not connected to anything: only its output
// side is driven.
struct OutputDoc {
  explicit OutputDoc(int index) {
    doc.IndicatorIndex = index;
    doc.AddView(&view);
    doc.IsNewDay();
    AddDocToList(&doc);
  }
  std::vector<Timer> timers() const { return view.timers(); }
  std::string Log() const { return view.LogCtrl.GetText(); }

  DocPostView view;
  CTessmarkDoc doc;
};

class OutputHost : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("TARVEX_TEST_PLUGIN_LOG", (dir_ / "calls.txt").string());
    env_.Unset("TARVEX_TEST_PLUGIN_INIT");
  }

  std::unique_ptr<OutputDoc> Doc(int index, const char* plugin, const std::string& target,
                                 DWORD flags) {
    auto d = std::make_unique<OutputDoc>(index);
    d->doc.Settings.PlugInName = plugin;
    d->doc.Settings.OutputTarget = target.c_str();
    d->doc.Settings.OutputFlags = flags;
    return d;
  }
  // A document writing through the test plug-in, target "t", its output
  // started and its weights in kilograms.
  std::unique_ptr<OutputDoc> Started(DWORD flags) {
    auto d = Doc(0, "TestRecorder", "t", flags);
    d->doc.WeightUnit = UnitKilogram;
    d->doc.StartOutput();
    return d;
  }
  std::string Calls() { return FileText(dir_ / "calls.txt"); }

  TempDir dir_;
  ScopedEnv env_;
  MessageBoxRecorder boxes_;
  TestPluginsAndClock host_;
  std::time_t& now_ = host_.now;
};

TEST_F(OutputHost, StartOutputSetsItsTimers) {
  struct Case {
    const char* name;
    DWORD flags;
    const char* plugin;
    const char* target;
    int count, unit;
    const char* init_result;
    std::vector<Timer> timers;
    bool bound;
  } cases[] = {
      {"flags 0", 0, "TestRecorder", "t", 1, 1, "0", {}, false},
      {"timed only, no plug-in", 4, "", "t", 5, 2, "0", {{1261, 300000}}, false},
      {"bound", 1, "TestRecorder", "t", 1, 1, "0", {{1257, 10000}, {1258, 4000}}, true},
      {"bound and timed",
       5,
       "TestRecorder",
       "t",
       2,
       1,
       "0",
       {{1257, 10000}, {1258, 4000}, {1261, 2000}},
       true},
      {"shared", 1, "TestRecorder", "*2", 1, 1, "0", {{1256, 1000}}, false},
      {"shared and timed 0", 4, "", "*2", 0, 1, "0", {{1256, 1000}, {1261, 10}}, false},
      {"Init refused", 5, "TestRecorder", "t", 1, 1, "1", {}, false},
      {"Init answers 2", 1, "TestRecorder", "t", 1, 1, "2", {{1257, 10000}, {1258, 4000}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.Set("TARVEX_TEST_PLUGIN_INIT", c.init_result);
    auto d = Doc(0, c.plugin, c.target, c.flags);
    d->doc.Settings.TimedCount = c.count;
    d->doc.Settings.TimedUnit = c.unit;
    d->doc.StartOutput();
    EXPECT_EQ(d->timers(), c.timers);
    EXPECT_EQ(d->doc.CapDll != nullptr, c.bound);
  }
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(OutputHost, StartingAgainWhileBoundReleasesFirst) {
  auto d = Doc(0, "TestRecorder", "t", 1);
  d->doc.StartOutput();
  d->doc.StartOutput();
  EXPECT_EQ(d->doc.CapDll->RefCount, 1);
  d.reset();
  EXPECT_EQ(Calls(),
            "load\nInit 0 [t] visible 1 rows 5 5 5\nDeInit 0\nunload\n"
            "load\nInit 0 [t] visible 1 rows 5 5 5\nDeInit 0\nunload\n");
}

TEST_F(OutputHost, RefusedInitUnloadsWithoutDeInit) {
  env_.Set("TARVEX_TEST_PLUGIN_INIT", "1");
  auto d = Doc(0, "TestRecorder", "t", 1);
  d->doc.StartOutput();
  EXPECT_EQ(d->doc.CapDll, nullptr);
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\nunload\n");
}

// The 20 fields of a ticket whose first item holds `number`.
struct TicketFields {
  explicit TicketFields(int number) : text(std::to_string(number)) { fields[0] = text.c_str(); }
  std::string text;
  const char* fields[20] = {};
};

std::string RecordedTicket(int number) {
  std::string line = "WritePrt 0 20 [" + std::to_string(number) + "]";
  for (int i = 1; i < 20; ++i) line += " []";
  return line + "\n";
}

// Writes ticket 1 through `binding`; the first box that write opens runs
// `in_box` before it is answered, any later box is answered at once. The
// number of boxes.
int WriteFirstTicket(CCapDll* binding, const std::function<void()>& in_box) {
  int boxes = 0;
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    if (++boxes == 1) in_box();
    return IDOK;
  });
  TicketFields first(1);
  binding->WritePrt(first.fields, 20);
  SetMessageBoxHook(std::move(previous));
  return boxes;
}

// A plug-in shows a box inside WritePrt, and the box's loop delivers what
// arrives meanwhile: a ticket and two weights, and the document's release (a
// failed ticket or a new day lets the binding go). Nothing reaches the plug-in
// from inside its call; it all follows, in order, once the call has returned,
// and only then does the library leave.
TEST_F(OutputHost, WritesDuringAPluginBoxWaitTheirTurn) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "The workbook could not be found.");
  const std::string after_box = "box closed\n" + RecordedTicket(2) + "box closed\n" +
                                "WriteDbl 0 5 0 0 0\nWriteTimeDbl 0 6 0 0 0\n";
  struct Case {
    const char* name;
    bool release_in_box;
    std::string tail;  // after the first ticket
  } cases[] = {
      {"released inside the box", true, after_box + "DeInit 0\nunload\n"},
      {"kept", false, after_box},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "calls.txt");
    auto d = Started(7);
    CCapDll* binding = d->doc.CapDll;
    ASSERT_NE(binding, nullptr);
    const int boxes = WriteFirstTicket(binding, [&] {
      EXPECT_EQ(binding->RunningCalls(), 1);
      TicketFields second(2);
      EXPECT_EQ(binding->WritePrt(second.fields, 20), FALSE);
      d->doc.StableWeight = CWtVal(5, UnitKilogram);
      d->doc.LogStableWeight(d->view.LogCtrl);
      d->doc.Weight = CWtVal(6, UnitKilogram);
      d->doc.LogTimedWeight(d->view.LogCtrl);
      if (c.release_in_box) d->doc.ReleaseOutput();
      EXPECT_EQ(Calls().find("unload"), std::string::npos) << "a call is still running";
    });
    EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\n" + RecordedTicket(1) + c.tail);
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(ProgramAtRest());
  }
}

// The plug-in throws after its box, whose loop let the binding go: the library
// leaves after the call, and what was thrown still reaches the message loop.
TEST_F(OutputHost, AnExceptionOutlivesTheLibraryThatThrewIt) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "Busy");
  env_.Set("TARVEX_TEST_PLUGIN_THROW", "1");
  auto d = Doc(0, "TestRecorder", "t", 1);
  d->doc.StartOutput();
  CCapDll* binding = d->doc.CapDll;
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    d->doc.ReleaseOutput();
    return IDOK;
  });
  std::string thrown;
  try {
    TicketFields first(1);
    binding->WritePrt(first.fields, 20);
  } catch (const std::exception& e) {
    thrown = e.what();
  }
  SetMessageBoxHook(std::move(previous));
  EXPECT_EQ(thrown, "An invalid argument was encountered.");
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\n" + RecordedTicket(1) +
                         "box closed\nDeInit 0\nunload\n");
}

// The day changes while the plug-in's box is open (left open overnight): the
// box's loop runs the day check, and the output's restart it asks for runs too.
// A second Init for the same instance inside the running call would replace
// the plug-in's record that call still uses; so the day's restart waits for a
// check after the call has returned, then goes as on any other day.
TEST_F(OutputHost, ANewDayDuringAPluginBoxWaitsForTheCall) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "The workbook could not be found.");
  auto d = Doc(0, "TestRecorder", "t", 1);
  d->doc.StartOutput();
  CCapDll* binding = d->doc.CapDll;
  ASSERT_NE(binding, nullptr);
  // What the message loop does with the document's posts: the output's start.
  size_t delivered = 0;
  auto deliver_posts = [&] {
    const std::vector<DocPostView::Post> posts = d->view.posts();
    for (; delivered < posts.size(); ++delivered) {
      if (posts[delivered] == DocPostView::Post{WM_COMMAND, ID_START_OUTPUT, 0}) {
        d->doc.StartOutput();
      }
    }
  };
  int boxes = 0;
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    if (++boxes > 1) return IDOK;
    now_ = LocalNoon(2017, 3, 6);
    d->doc.OnDayCheck();
    deliver_posts();
    return IDOK;
  });
  TicketFields first(1);
  binding->WritePrt(first.fields, 20);
  EXPECT_EQ(Calls(),
            "load\nInit 0 [t] visible 1 rows 5 5 5\n" + RecordedTicket(1) + "box closed\n");
  env_.Unset("TARVEX_TEST_PLUGIN_BOX");
  d->doc.OnDayCheck();
  deliver_posts();
  SetMessageBoxHook(std::move(previous));
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\n" + RecordedTicket(1) +
                         "box closed\nDeInit 0\nunload\nload\nInit 0 [t] visible 1 rows 5 5 5\n");
  ASSERT_NE(d->doc.CapDll, nullptr);
  EXPECT_EQ(d->doc.CapDll->RefCount, 1);
}

// Indicators 1 and 2 each name the recording plug-in: two bindings, one library
// and one table of instance records. While indicator 1's call sits in its box,
// the box's loop brings indicator 2's ticket and release, and indicator 3's
// start. None of them enters the library inside that call: the ticket and the
// end (DeInit) follow once it has returned, and the start tries again later.
TEST_F(OutputHost, TwoIndicatorsOnOnePluginTakeTurns) {
  auto first = Doc(0, "TestRecorder", "t", 1);
  auto second = Doc(1, "TestRecorder", "u", 1);
  auto third = Doc(2, "TestRecorder", "v", 1);
  first->doc.StartOutput();
  second->doc.StartOutput();
  ASSERT_NE(first->doc.CapDll, nullptr);
  ASSERT_NE(second->doc.CapDll, nullptr);
  ASSERT_NE(first->doc.CapDll, second->doc.CapDll);
  ASSERT_EQ(first->doc.CapDll->Module, second->doc.CapDll->Module);
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "The workbook could not be found.");
  const std::string started =
      "load\nInit 0 [t] visible 1 rows 5 5 5\n"
      "Init 1 [u] visible 1 rows 5 5 5\n" +
      RecordedTicket(1);
  WriteFirstTicket(first->doc.CapDll, [&] {
    EXPECT_EQ(second->doc.CapDll->RunningCalls(), 1) << "the library's call, not the binding's";
    TicketFields ticket(2);
    EXPECT_EQ(second->doc.CapDll->WritePrt(ticket.fields, 20), FALSE);
    second->doc.ReleaseOutput();
    third->doc.StartOutput();
    EXPECT_EQ(Calls(), started) << "nothing entered the library inside its call";
  });
  std::string second_ticket = "WritePrt 1 20 [2]";
  for (int i = 1; i < 20; ++i) second_ticket += " []";
  EXPECT_EQ(Calls(), started + "box closed\n" + second_ticket + "\nbox closed\nDeInit 1\n");
  EXPECT_EQ(third->doc.CapDll, nullptr);
  EXPECT_EQ(third->timers(), (std::vector<Timer>{{1264, 200}})) << "the start tries again";
  third->doc.StartOutput();
  EXPECT_NE(third->doc.CapDll, nullptr);
  EXPECT_EQ(CountOf(Calls(), "Init 2 [v]"), 1u) << Calls();
  EXPECT_TRUE(ProgramAtRest());
}

// Writes that keep coming while a box stays open fill the binding's queue: weights
// take at most 48 of its 64 places, so tickets keep theirs; what finds no place
// is said in the indicator's window, a ticket with its values.
TEST_F(OutputHost, AFullQueueSaysWhatWasNotWritten) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "Busy");
  auto d = Started(5);
  CCapDll* binding = d->doc.CapDll;
  WriteFirstTicket(binding, [&] {
    for (int i = 0; i < 50; ++i) {
      d->doc.Weight = CWtVal(100 + i, UnitKilogram);
      d->doc.LogTimedWeight(d->view.LogCtrl);
    }
    for (int i = 2; i < 22; ++i) {
      TicketFields ticket(i);
      binding->WritePrt(ticket.fields, 20);
    }
  });

  const std::string calls = Calls();
  EXPECT_EQ(CountOf(calls, "WriteTimeDbl 0 "), 48u);
  EXPECT_NE(calls.find("WriteTimeDbl 0 147 "), std::string::npos);
  EXPECT_EQ(calls.find("WriteTimeDbl 0 148 "), std::string::npos);
  EXPECT_EQ(CountOf(calls, "WritePrt 0 "), 17u);
  EXPECT_NE(calls.find(RecordedTicket(17)), std::string::npos);
  EXPECT_EQ(calls.find(RecordedTicket(18)), std::string::npos);
  const std::string log = d->Log();
  for (int i = 18; i < 22; ++i) {
    EXPECT_EQ(CountOf(log,
                      "The output plug-in is busy and 64 writes wait for it: this ticket is "
                      "not written: [" +
                          std::to_string(i) + "]\r\n"),
              1u)
        << log;
  }
  EXPECT_EQ(CountOf(log, "The output plug-in was busy: 2 weights were not written.\r\n"), 1u)
      << log;
}

// A place a weight took in the queue is free again once it went to the plug-in:
// a second box on the same binding holds as many weights as the first.
TEST_F(OutputHost, EachBoxOnOneBindingHoldsItsShareOfWeights) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "Busy");
  auto d = Started(5);
  CCapDll* binding = d->doc.CapDll;
  ASSERT_NE(binding, nullptr);
  int boxes = 0;
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    const int base = 1000 * ++boxes;
    for (int i = 0; i < 50; ++i) {
      d->doc.Weight = CWtVal(base + i, UnitKilogram);
      d->doc.LogTimedWeight(d->view.LogCtrl);
    }
    return IDOK;
  });
  for (int number : {1, 2}) {
    TicketFields ticket(number);
    binding->WritePrt(ticket.fields, 20);
  }
  SetMessageBoxHook(std::move(previous));
  ASSERT_EQ(boxes, 2);
  const std::string calls = Calls();
  for (const char* box : {"WriteTimeDbl 0 1", "WriteTimeDbl 0 2"}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(CountOf(calls, box), 48u) << calls;
    EXPECT_NE(calls.find(std::string(box) + "047 "), std::string::npos);
  }
  EXPECT_EQ(CountOf(d->Log(), "The output plug-in was busy: 2 weights were not written.\r\n"), 2u)
      << d->Log();
}

// Init's own box lets the output go (the indicator is closed meanwhile), and
// Init then refuses: the binding went with the release, and the refusal
// leaves it alone (under ASan a use of it after its end would show).
TEST_F(OutputHost, InitsOwnBoxReleasingTheOutputBeforeARefusal) {
  env_.Set("TARVEX_TEST_PLUGIN_INIT_BOX", "The workbook could not be found.");
  env_.Set("TARVEX_TEST_PLUGIN_INIT", "1");
  auto d = Doc(0, "TestRecorder", "t", 1);
  int boxes = 0;
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    ++boxes;
    EXPECT_NE(d->doc.CapDll, nullptr);
    d->doc.ReleaseOutput();
    return IDOK;
  });
  d->doc.StartOutput();
  SetMessageBoxHook(std::move(previous));
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(d->doc.CapDll, nullptr);
  EXPECT_TRUE(ProgramAtRest());
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\nbox closed\nDeInit 0\nunload\n");
}

// What waits behind a box goes to the plug-in with the time it was taken,
// while a call made at once has the time it began. A write of another
// indicator's binding on the same library, made inside that box, waits for the
// library too and keeps its own time. Each keeps its time after its own box,
// however long that stayed open.
TEST_F(OutputHost, WritesThatWaitedKeepTheTimeTheyWereTaken) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "Busy");
  env_.Set("TARVEX_TEST_PLUGIN_TIME", "1");
  auto d = Started(7);
  auto other = Doc(1, "TestRecorder", "u", 1);
  other->doc.StartOutput();
  CCapDll* binding = d->doc.CapDll;
  ASSERT_NE(binding, nullptr);
  const std::time_t start = now_;
  // Each waiting ticket has a box of its own too: its plug-in reads the time it
  // was taken.
  WriteFirstTicket(binding, [&] {
    now_ = start + 10;
    TicketFields second(2);
    binding->WritePrt(second.fields, 20);
    now_ = start + 20;
    d->doc.StableWeight = CWtVal(5, UnitKilogram);
    d->doc.LogStableWeight(d->view.LogCtrl);
    now_ = start + 30;
    d->doc.Weight = CWtVal(6, UnitKilogram);
    d->doc.LogTimedWeight(d->view.LogCtrl);
    now_ = start + 40;
    const double values[4] = {7, 0, 0, 0};
    other->doc.CapDll->WriteDbl(values, 4, 1);
    now_ = start + 50;
  });
  const auto at = [&](int seconds) { return " at " + std::to_string(start + seconds) + "\n"; };
  const auto ticket = [](int number) {
    std::string line = RecordedTicket(number);
    return line.substr(0, line.size() - 1);
  };
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\nInit 1 [u] visible 1 rows 5 5 5\n" +
                         ticket(1) + at(0) + "box closed" + at(0) + ticket(2) + at(10) +
                         "box closed" + at(10) + "WriteDbl 0 5 0 0 0" + at(20) +
                         "WriteTimeDbl 0 6 0 0 0" + at(30) + "WriteDbl 1 7 0 0 0" + at(40));
}

// The binding's own notice reaches "log.txt" once, whether the indicator's
// window shows it or is gone already (the window's path then logs it itself).
TEST_F(OutputHost, ABindingsNoticeReachesTheLogOnce) {
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "Busy");
  const AppLogFile app_log{dir_.path() / "log.txt"};
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "with its window" : "without its window");
    app_log.Clear();
    auto d = Started(5);
    CCapDll* binding = d->doc.CapDll;
    ASSERT_NE(binding, nullptr);
    WriteFirstTicket(binding, [&] {
      for (int i = 0; i < 50; ++i) {
        d->doc.Weight = CWtVal(100 + i, UnitKilogram);
        d->doc.LogTimedWeight(d->view.LogCtrl);
      }
      if (!window) d->doc.RemoveView(&d->view);
    });
    d->doc.ReleaseOutput();
    const std::string log = FileText(dir_ / "log.txt");
    EXPECT_EQ(CountOf(log, "The output plug-in was busy: 2 weights were not written."), 1u) << log;
  }
}

TEST(TimedCapturePeriod, CountTimesUnit) {
  constexpr UINT kLongest = 0xFFFFFFFFu;
  struct Case {
    int count, unit;
    UINT ms;
  } cases[] = {
      {5, 2, 300000},
      {1, 0, 1},
      {3, 3, 10800000},
      {7, 1, 7000},
      {2, 9, 2000},  // a unit the setup never stores counts seconds
      // No period: the shortest timer, never a busy loop.
      {0, 0, 10},
      {0, 1, 10},
      // A corrupt field never makes the timer run faster: a stored negative
      // count, or a period past 32 bits, is the longest period.
      {-2, 0, kLongest},
      {-2, 1, kLongest},
      {-2147483647 - 1, 3, kLongest},
      {2000000, 3, kLongest},
      {2147483647, 2, kLongest},
      {4294968, 1, kLongest},
      {4294967, 1, 4294967000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimedCapturePeriod(c.count, c.unit), c.ms) << c.count << " x unit " << c.unit;
  }
}

TEST_F(OutputHost, LibraryNames) {
  struct Case {
    const char* name;
    const char* file;  // in CapDLLs
    bool loads;
    const char* reason;  // in the box after the path
  } cases[] = {
      {"Text", "Tarvex_Text.so", true, ""},
      {"My Plug", "Tarvex_My_Plug.so", false, "cannot open shared object file"},
      {"../CapDLLs/Tarvex_Text", "Tarvex_../CapDLLs/Tarvex_Text.so", false,
       "the name must not leave the CapDLLs folder"},
      {"..", "Tarvex_...so", false, "the name must not leave the CapDLLs folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = boxes_.calls().size();
    CCapDll dll(c.name, 4);
    EXPECT_EQ(dll.Module != nullptr, c.loads);
    const std::string path = std::string(TARVEX_TEST_PROGRAM_DIR) + "CapDLLs/" + c.file;
    if (c.loads) {
      EXPECT_EQ(boxes_.calls().size(), before);
      continue;
    }
    ASSERT_EQ(boxes_.calls().size(), before + 1);
    const MessageBoxCall box = boxes_.calls().back();
    EXPECT_EQ(box.caption.str(), "Tarvex");
    EXPECT_EQ(box.Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(box.text.str().rfind("Error loading DLL [" + path + "]\r\n", 0), 0u)
        << box.text.str();
    EXPECT_NE(box.text.str().find(c.reason), std::string::npos) << box.text.str();
    // Without a library every call does nothing and answers 0.
    const double values[4] = {};
    const char* fields[20] = {};
    EXPECT_EQ(dll.Init("t", nullptr, 1), 0);
    EXPECT_EQ(dll.WritePrt(fields, 20), FALSE);
    EXPECT_EQ(dll.WriteDbl(values, 4, 1), FALSE);
    EXPECT_EQ(dll.WriteTimeDbl(values, 4, 1), FALSE);
  }
}

TEST_F(OutputHost, MissingExportsDoNothing) {
  CCapDll dll("TestPartial", 0);
  ASSERT_NE(dll.Module, nullptr);
  const double values[4] = {};
  const char* fields[20] = {};
  EXPECT_EQ(dll.Init("t", nullptr, 1), 0);
  // A missing WritePrt counts as a write that went well.
  EXPECT_EQ(dll.WritePrt(fields, 20), FALSE);
  EXPECT_EQ(dll.WriteDbl(values, 4, 1), FALSE);
}

TEST_F(OutputHost, DatedTargetAcrossADayChange) {
  std::ofstream(dir_ / "Batch.xls", std::ios::binary) << "template\r\n";
  auto d = Doc(0, "TestRecorder", (dir_ / "Batch*ignored").string(), 1);
  d->doc.StartOutput();
  const fs::path day1 = dir_ / "Batch_2017_03_05.xls";
  EXPECT_EQ(d->doc.OutputFile.str(), day1.string());
  EXPECT_EQ(FileText(day1), "template\r\n");

  // The same day changes nothing.
  d->doc.OnDayCheck();
  EXPECT_TRUE(d->view.posts().empty());

  now_ = LocalNoon(2017, 3, 6);
  d->doc.OnDayCheck();
  EXPECT_EQ(d->doc.CapDll, nullptr);
  ASSERT_EQ(d->view.posts().size(), 1u);
  EXPECT_EQ(d->view.posts()[0], (DocPostView::Post{WM_COMMAND, ID_START_OUTPUT, 0}));
  std::ofstream(dir_ / "Batch_2017_03_06.xls", std::ios::binary) << "already there\r\n";
  d->doc.StartOutput();
  EXPECT_EQ(FileText(dir_ / "Batch_2017_03_06.xls"), "already there\r\n");
  EXPECT_EQ(Calls(), "load\nInit 0 [" + day1.string() +
                         "] visible 1 rows 5 5 5\nDeInit 0\nunload\n" + "load\nInit 0 [" +
                         (dir_ / "Batch_2017_03_06.xls").string() + "] visible 1 rows 5 5 5\n");
}

TEST_F(OutputHost, TargetsWithoutAStar) {
  struct Case {
    std::string target;
    std::string output;
  } cases[] = {
      {"Batch", "Batch"},
      {(dir_ / "NoTemplate*").string(), (dir_ / "NoTemplate_2017_03_05.xls").string()},
  };
  for (const Case& c : cases) {
    auto d = Doc(0, "TestRecorder", c.target, 1);
    d->doc.Settings.PlugInOptions = 1;  // hidden: Init gets visible 0
    d->doc.StartOutput();
    EXPECT_EQ(d->doc.OutputFile.str(), c.output);
    EXPECT_NE(Calls().find("Init 0 [" + c.output + "] visible 0"), std::string::npos) << Calls();
  }
  // A missing template gives no file; the plug-in is told the name anyway.
  EXPECT_FALSE(fs::exists(dir_ / "NoTemplate_2017_03_05.xls"));
}

TEST_F(OutputHost, SharedBindingCarriesItsCreatorsInstance) {
  auto creator = Doc(1, "TestRecorder", "t", 2);
  auto sharer = Doc(0, "", "*2", 2);
  creator->doc.StartOutput();
  sharer->doc.StartOutput();
  EXPECT_EQ(sharer->timers(), (std::vector<Timer>{{1256, 1000}}));
  sharer->doc.AttachSharedOutput();
  ASSERT_EQ(sharer->doc.CapDll, creator->doc.CapDll);
  EXPECT_EQ(creator->doc.CapDll->RefCount, 2);

  sharer->doc.StableWeight = CWtVal(12.5, UnitKilogram);
  sharer->doc.WeightUnit = UnitKilogram;
  sharer->doc.LogStableWeight(sharer->view.LogCtrl);
  EXPECT_NE(Calls().find("WriteDbl 1 12.5 0 0 0\n"), std::string::npos) << Calls();

  creator.reset();
  EXPECT_EQ(Calls().find("DeInit"), std::string::npos);
  sharer.reset();
  EXPECT_EQ(Calls(),
            "load\nInit 1 [t] visible 1 rows 5 5 5\nWriteDbl 1 12.5 0 0 0\nDeInit 1\nunload\n");
}

TEST_F(OutputHost, SharingFindsNothing) {
  auto creator = Doc(1, "TestRecorder", "t", 1);
  creator->doc.StartOutput();
  for (const char* target : {"*", "*0", "*9", "*x", "*3"}) {
    auto sharer = Doc(0, "", target, 1);
    sharer->doc.AttachSharedOutput();
    EXPECT_EQ(sharer->doc.CapDll, nullptr) << target;
  }
  // An indicator without a binding of its own shares nothing.
  auto unbound = Doc(2, "", "x", 1);
  auto sharer = Doc(3, "", "*3", 1);
  sharer->doc.AttachSharedOutput();
  EXPECT_EQ(sharer->doc.CapDll, nullptr);
  EXPECT_EQ(creator->doc.CapDll->RefCount, 1);
}

// The creator restarts on a new day while another indicator still writes
// through the old binding: both reach the plug-in, and the library leaves
// with the last release only.
TEST_F(OutputHost, NewDayWhileShared) {
  auto creator = Doc(1, "TestRecorder", "t", 2);
  auto sharer = Doc(0, "", "*2", 2);
  creator->doc.StartOutput();
  sharer->doc.AttachSharedOutput();
  CCapDll* old_binding = creator->doc.CapDll;

  now_ = LocalNoon(2017, 3, 6);
  creator->doc.OnDayCheck();
  creator->doc.StartOutput();
  ASSERT_NE(creator->doc.CapDll, old_binding);
  EXPECT_EQ(sharer->doc.CapDll, old_binding);
  EXPECT_EQ(old_binding->RefCount, 1);

  sharer->doc.StableWeight = CWtVal(7, UnitKilogram);
  sharer->doc.WeightUnit = UnitKilogram;
  sharer->doc.LogStableWeight(sharer->view.LogCtrl);
  sharer.reset();
  creator->doc.StableWeight = CWtVal(8, UnitKilogram);
  creator->doc.WeightUnit = UnitKilogram;
  creator->doc.LogStableWeight(creator->view.LogCtrl);
  creator.reset();
  EXPECT_EQ(Calls(),
            "load\nInit 1 [t] visible 1 rows 5 5 5\n"
            "DeInit 1\n"  // the second Init releases the first record and replaces it
            "Init 1 [t] visible 1 rows 5 5 5\n"
            "WriteDbl 1 7 0 0 0\n"
            "WriteDbl 1 8 0 0 0\nDeInit 1\nunload\n");
}

TEST_F(OutputHost, WeightOutputs) {
  struct Case {
    const char* name;
    const char* plugin;
    DWORD flags;
    const char* log;    // the log window afterwards
    const char* calls;  // what the plug-in saw after Init
  } cases[] = {
      {"both", "TestRecorder", 6,
       "Stable Wt:     12.5 Platform 1:        1 2:        0 3:  -0.0001\r\n"
       "Timer Wt:     1500 Platform 1:        2 2:        0 3:        0\r\n",
       "WriteDbl 0 12.5 1 0 -0.0001\nWriteTimeDbl 0 1500 2 0 0\n"},
      {"stable only", "TestRecorder", 2,
       "Stable Wt:     12.5 Platform 1:        1 2:        0 3:  -0.0001\r\n",
       "WriteDbl 0 12.5 1 0 -0.0001\n"},
      {"timed only", "TestRecorder", 4,
       "Timer Wt:     1500 Platform 1:        2 2:        0 3:        0\r\n",
       "WriteTimeDbl 0 1500 2 0 0\n"},
      {"no binding", "", 6, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "calls.txt");
    auto d = Doc(0, c.plugin, "t", c.flags);
    d->doc.WeightUnit = UnitKilogram;
    d->doc.StartOutput();
    d->doc.StableWeight = CWtVal(12.5, UnitKilogram);
    d->doc.StablePlatforms[0] = CWtVal(1, UnitKilogram);
    d->doc.StablePlatforms[2] = CWtVal(-0.0001, UnitKilogram);
    d->doc.Weight = CWtVal(1500, UnitKilogram);
    d->doc.PlatformWeights[0] = CWtVal(2, UnitKilogram);
    d->doc.LogStableWeight(d->view.LogCtrl);
    d->doc.LogTimedWeight(d->view.LogCtrl);
    EXPECT_EQ(d->Log(), c.log);
    const std::string calls = Calls();
    const size_t after_init = calls.find('\n', calls.find("Init 0"));
    EXPECT_EQ(after_init == std::string::npos ? "" : calls.substr(after_init + 1),
              std::string(c.calls));
  }
}

// Weights leave in the document's unit, converted but not rounded.
TEST_F(OutputHost, WeightsInTheDocumentsUnit) {
  auto d = Started(2);
  d->doc.StableWeight = CWtVal(1000, UnitPound);
  d->doc.LogStableWeight(d->view.LogCtrl);
  EXPECT_NE(Calls().find("WriteDbl 0 453.592 0 0 0\n"), std::string::npos) << Calls();
}

// Output started and released again and again loads and frees the library
// each time and leaves nothing behind (the sanitizer build checks for leaks).
TEST_F(OutputHost, HundredRestartsOfOutput) {
  auto d = Doc(0, "Text", (dir_ / "out.txt").string(), 5);
  for (int i = 0; i < 100; ++i) {
    d->doc.StartOutput();
    ASSERT_NE(d->doc.CapDll, nullptr);
    d->doc.ReleaseOutput();
    ASSERT_EQ(d->doc.CapDll, nullptr);
  }
}

std::string ServerHistory() {
  CString text;
  GetHistoryText(text);
  return text.str();
}

// Each timed weight also sends the client line, with or without a plug-in,
// when the client line is on (exactly 1) and timed output is set.
TEST_F(OutputHost, ClientLineGoesToTheServer) {
  struct Case {
    const char* name;
    int client_line_on;
    DWORD flags;
    const char* plugin;
    const char* line;  // added to the server's history, "" for none
  } cases[] = {
      {"timed, no plug-in", 1, 4, "", "  03/05/2017,14:05:09,  1234.5,1,Enter Material\r\n"},
      {"timed, bound", 1, 4, "TestRecorder", "  03/05/2017,14:05:09,  1234.5,1,Enter Material\r\n"},
      {"client line 2", 2, 4, "", ""},
      {"no timed output", 1, 3, "", ""},
  };
  std::tm when{};
  when.tm_year = 117;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 5;
  when.tm_sec = 9;
  when.tm_isdst = -1;
  now_ = std::mktime(&when);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Doc(0, c.plugin, "t", c.flags);
    d->doc.Settings.ClientLineOn = c.client_line_on;
    d->doc.Settings.ClientLineTemplate = "%d,%t,%g,%i,%m";
    d->doc.WeightUnit = UnitKilogram;
    d->doc.Weight = CWtVal(1234.5, UnitKilogram);
    d->doc.StartOutput();
    const std::string before = ServerHistory();
    d->doc.LogTimedWeight(d->view.LogCtrl);
    const std::string after = ServerHistory();
    // The history keeps the last 30 lines: the new one is last.
    EXPECT_EQ(after == before ? "" : after.substr(after.size() - std::strlen(c.line)), c.line);
    EXPECT_EQ(d->Log().find("Timer Wt") != std::string::npos, *c.plugin != '\0');
  }
}

TEST(ClientLine, Template) {
  const CString values[kClientLineKeyCount] = {
      " ", "03/05/2017", "14:05:09", "  1234.5", "1", "Enter Part Number", "Enter Material"};
  struct Case {
    const char* tmpl;
    const char* line;
  } cases[] = {
      {"%d,%t,%g,%i", "  03/05/2017,14:05:09,  1234.5,1\r\n"},
      {"%p/%m/% /", "  Enter Part Number/Enter Material/ /\r\n"},
      {"", "  \r\n"},
      {"%x", "  x\r\n"},            // an unknown key loses its "%"
      {"%%d", "  03/05/2017\r\n"},  // the first "%" is dropped, "%d" stands
      {"end%", "  end\r\n"},        // a "%" last is dropped
      {"%D%G", "  DG\r\n"},         // keys are case-sensitive
      {"100%", "  100\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandClientLine(c.tmpl, values).str(), c.line) << c.tmpl;
  }
}

}  // namespace
}  // namespace tarvex::test
