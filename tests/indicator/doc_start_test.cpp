// The document's start, title, connection type, day stamp and hand-over to its view.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "indicator/comm.h"
#include "indicator/doc_fixture.h"
#include "support/frame_recorder.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"

namespace {

using tarvex::test::DocFixture;
using tarvex::test::DocPostView;

// --- connection type --------------------------------------------------------------

struct ConnTypeCase {
  // The port text as it would stand in the settings.
  const char* port;
  // The expected ConnTypeOf result: 0 for a serial port, 1 for TCP, 2 for a watched file.
  int type;
};

void PrintTo(const ConnTypeCase& c, std::ostream* os) {
  *os << "port \"" << c.port << '"';
}

class ConnTypeTest : public ::testing::TestWithParam<ConnTypeCase> {};

TEST_P(ConnTypeTest, PortTextSelectsTheConnection) {
  EXPECT_EQ(CTessmarkDoc::ConnTypeOf(GetParam().port), GetParam().type) << GetParam().port;
}

// Matching ignores case but not length: "TCP", "Files", "TCP/IP " with its trailing space, and the
// empty text all fall back to 0, so any other text counts as a serial port name.
INSTANTIATE_TEST_SUITE_P(Ports, ConnTypeTest,
                         ::testing::Values(ConnTypeCase{"TCP/IP", 1}, ConnTypeCase{"tcp/ip", 1},
                                           ConnTypeCase{"Tcp/Ip", 1}, ConnTypeCase{"File", 2},
                                           ConnTypeCase{"FILE", 2}, ConnTypeCase{"file", 2},
                                           ConnTypeCase{"COM3", 0}, ConnTypeCase{"COM1", 0},
                                           ConnTypeCase{"", 0}, ConnTypeCase{"TCP", 0},
                                           ConnTypeCase{"Files", 0}, ConnTypeCase{"TCP/IP ", 0}));

// --- title ------------------------------------------------------------------------

struct TitleCase {
  const char* name;
  int conn_type;
  const char* port;
  int parity;
  int stop_bits;
  // Modem status bits; the table shows only the upper four bits add line names, always in the same
  // order, and 0x0F adds nothing.
  DWORD modem;
  const char* expected;
};

// Serial titles keep a trailing blank before the line names even when there are none; parity codes
// 0 to 3 show as N, O, E and X, and stop-bit codes 10, 15 and 20 as 1, 1.5 and 2. TCP and file
// titles ignore parity, stop bits and modem lines.
const TitleCase kTitles[] = {
    {"DefaultsWithCtsAndDsr", 0, "COM1", 0, 10, 0x30, "(Untitled)  COM1 - 9600,N,8,1  CTS DSR"},
    {"NoModemLinesLeavesTheBlank", 0, "COM1", 0, 10, 0, "(Untitled)  COM1 - 9600,N,8,1 "},
    {"EveryLineInOrder", 0, "COM2", 0, 10, 0xF0, "(Untitled)  COM2 - 9600,N,8,1  CTS DSR RING CD"},
    {"OtherBitsIgnored", 0, "COM2", 0, 10, 0x0F, "(Untitled)  COM2 - 9600,N,8,1 "},
    {"OddParity", 0, "COM1", 1, 10, 0x80, "(Untitled)  COM1 - 9600,O,8,1  CD"},
    {"EvenParityTwoStopBits", 0, "COM1", 2, 20, 0x40, "(Untitled)  COM1 - 9600,E,8,2  RING"},
    {"ParityCode3ShowsX", 0, "COM1", 3, 15, 0, "(Untitled)  COM1 - 9600,X,8,1.5 "},
    {"Tcp", 1, "TCP/IP", 0, 10, 0x30, "(Untitled)  TCP/IP Address: 10.1.2.3 Port: 4001"},
    {"WatchedFile", 2, "File", 0, 10, 0x30, "(Untitled)  Watch File: /scale/*.DAT"},
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, TitleShowsTheConnection) {
  const TitleCase& c = GetParam();
  // A bare document with no settings file: UpdateTitle builds the text only from the fields set
  // here.
  CTessmarkDoc doc;
  doc.ConnType = c.conn_type;
  doc.Settings.Port = c.port;
  doc.Settings.Parity = static_cast<BYTE>(c.parity);
  doc.Settings.StopBits = static_cast<BYTE>(c.stop_bits);
  // All three kinds of connection fields are filled in every case, so each title proves it picks
  // only the ones its ConnType selects.
  doc.Settings.IPAddress = "10.1.2.3";
  doc.Settings.TCPPort = 4001;
  doc.Settings.WatchFile = "/scale/*.DAT";
  doc.ModemStatus = c.modem;
  doc.UpdateTitle();
  EXPECT_STREQ(doc.GetTitle().c_str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, TitleTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

// --- day stamp --------------------------------------------------------------------

struct DayCase {
  int year, month, day;
  double number;
};

void PrintTo(const DayCase& c, std::ostream* os) {
  *os << c.year << '-' << c.month << '-' << c.day;
}

class DayNumberTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayNumberTest, CountsDaysFromTheEpoch) {
  const DayCase& c = GetParam();
  EXPECT_EQ(DayNumberOfDate(c.year, c.month, c.day), c.number);
}

// 1899-12-30 is day 0 and the day before is -1. 1900-1-1 is 2 because 30 and 31 December come
// first, and 1900-3-1 is 61 = 2 + 31 + 28 because 1900 has no 29 February; 2000-2-29 checks a leap
// day in a century year.
INSTANTIATE_TEST_SUITE_P(Dates, DayNumberTest,
                         ::testing::Values(DayCase{1899, 12, 30, 0}, DayCase{1899, 12, 29, -1},
                                           DayCase{1900, 1, 1, 2}, DayCase{1900, 3, 1, 61},
                                           DayCase{2000, 2, 29, 36585}, DayCase{2017, 3, 5, 42799},
                                           DayCase{2038, 1, 20, 50425}));

TEST(DayStamp, SameDayOnceThenNewDayOnce) {
  CTessmarkDoc doc;
  // A fresh document's stamp is 0.0, so the first call reports a new day and stores today, and the
  // second finds the same day.
  EXPECT_TRUE(doc.IsNewDay());
  EXPECT_FALSE(doc.IsNewDay());
  // Above 40000 means a date later than the 2000 entry of the table, so the stored stamp is
  // today's rather than the epoch.
  EXPECT_GT(doc.DayStamp, 40000.0);
  // As if the stamp were taken yesterday: midnight has passed.
  doc.DayStamp -= 1.0;
  EXPECT_TRUE(doc.IsNewDay());
  EXPECT_FALSE(doc.IsNewDay());
  // A stamp marked invalid never counts as today.
  doc.DayStampStatus = CTessmarkDoc::DayStampInvalid;
  // The invalid status forces a new day once; the call stores a valid stamp again, as the
  // following false shows.
  EXPECT_TRUE(doc.IsNewDay());
  EXPECT_FALSE(doc.IsNewDay());
}

// --- construction -----------------------------------------------------------------

TEST(DocConstruction, StartValues) {
  CTessmarkDoc doc;
  // The display line starts as 20 blanks.
  EXPECT_STREQ(doc.DisplayLine, std::string(20, ' ').c_str());
  EXPECT_EQ(doc.FrameState, CFrameAssembler::Hunting);
  // A new document is idle, so frames and weight requests may go out.
  EXPECT_EQ(doc.CaptureIdle, 1);
  EXPECT_EQ(doc.ConnType, 0);
  EXPECT_EQ(doc.WeightUnit, 1);
  EXPECT_EQ(doc.DayStamp, 0.0);
  EXPECT_EQ(doc.GetFirstView(), nullptr);
  // Every DDE item slot is empty until OnNewDocument creates the items.
  for (CDDEItem* item : doc.Items) EXPECT_EQ(item, nullptr);
}

// --- hand-over through the view ---------------------------------------------------

TEST(DocHandOver, FramesGoToTheFirstViewAsLengths) {
  DocPostView view;
  CTessmarkDoc doc;
  doc.AddView(&view);
  tarvex::test::Framing framing;  // "\n" to "\r", 4 to 24 bytes
  framing.print_start = "S";
  framing.print_end = "E";
  framing.print_timeout = 2000;
  doc.ProfileBlock = tarvex::test::MakeProfile(framing);
  // "ab" before any frame start is dropped, "\n123\r" is the weight frame and "SxyE" the print
  // frame.
  const std::string bytes = "ab\n123\rSxyE";
  doc.OnSerialBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  // Each posted length is one more than the frame text (5 and 4 bytes), matching the
  // NUL-terminated copy TakeFrame leaves in FrameBuffer.
  EXPECT_EQ(view.posts(),
            (std::vector<DocPostView::Post>{{WM_USER + 4, 6, 0}, {WM_USER + 5, 5, 0}}));
  // The print frame arms timer 1255 with print_timeout's 2000 ms.
  EXPECT_EQ(view.timers(), (std::vector<DocPostView::Timer>{{1255, 2000}}));
  // Each message takes its own frame, in the order posted.
  ASSERT_TRUE(doc.TakeFrame(WM_USER + 4, 6));
  EXPECT_STREQ(reinterpret_cast<const char*>(doc.FrameBuffer), "\n123\r");
  ASSERT_TRUE(doc.TakeFrame(WM_USER + 5, 5));
  EXPECT_STREQ(reinterpret_cast<const char*>(doc.FrameBuffer), "SxyE");
  EXPECT_EQ(doc.QueuedFrames(), 0);
}

TEST(DocHandOver, WithoutViewNoFrameStaysQueued) {
  CTessmarkDoc doc;
  // Weight frames run from "<" to ">"; the two empty texts leave no print framing.
  doc.ProfileBlock = tarvex::test::MakeProfile({"<", ">", 1, 10, "", "", 0});
  // More frames than the queue holds: none waits for a message that never comes.
  std::string bytes;
  // Twice as many frames as the hand-over queue has slots.
  for (int i = 0; i < 2 * FrameHandOverQueue::kSlots; ++i) bytes += "<ab>";
  doc.AssembleFrames(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  EXPECT_EQ(doc.QueuedFrames(), 0);
}

TEST(DocHandOver, CaptureWithoutViewLeavesTheDocumentIdle) {
  CTessmarkDoc doc;
  doc.ProfileBlock = tarvex::test::MakeProfile({"<", ">", 1, 10, "S", "E", 0});
  // A print frame "SabE" followed by a weight frame "<w>", 7 bytes in all.
  const std::string bytes = "SabE<w>";
  doc.AssembleFrames(reinterpret_cast<const BYTE*>(bytes.data()), 7);
  // No parser will run for the capture, so frames and weight requests go on.
  EXPECT_EQ(doc.CaptureIdle, 1);
  EXPECT_EQ(doc.QueuedFrames(), 0);
}

TEST(DocHandOver, NothingReachesTheViewOnceClosing) {
  DocPostView view;
  CTessmarkDoc doc;
  doc.AddView(&view);
  EXPECT_EQ(doc.GetFirstView(), &view);
  // Closing detaches the view, so the calls after it report failure and the recorder stays empty.
  doc.OnCloseDocument();
  EXPECT_EQ(doc.GetFirstView(), nullptr);
  EXPECT_FALSE(doc.PostToView(WM_COMMAND, ID_START_OUTPUT));
  EXPECT_FALSE(doc.SetViewTimer(TIMER_CAPTURE_TIMEOUT, 10));
  EXPECT_TRUE(view.posts().empty());
  EXPECT_TRUE(view.timers().empty());
}

// --- start ------------------------------------------------------------------------

class DocStartTest : public DocFixture {};

TEST_F(DocStartTest, CommunicationsDisabledStartsNothing) {
  CIndSettings settings;
  settings.Port = "TCP/IP";
  settings.OutputFlags = 7;
  // With communications disabled the title is replaced and no socket opens, yet ConnType is still
  // read from the port text and the nonzero output flags post nothing.
  CTessmarkApp::CommDisabled = 1;
  DocPostView view;
  CTessmarkDoc doc;
  ASSERT_TRUE(Open(settings, doc, view));
  EXPECT_STREQ(doc.GetTitle().c_str(), "Communications Disabled");
  EXPECT_EQ(doc.ConnType, 1);
  EXPECT_EQ(doc.Socket, nullptr);
  EXPECT_TRUE(view.posts().empty());
  EXPECT_TRUE(view.timers().empty());
  doc.OnCloseDocument();
}

TEST_F(DocStartTest, BuildsTheDocumentFromItsFiles) {
  CIndSettings settings;
  settings.Name = "Bridge";
  settings.Port = "File";
  // The watch file has no extension here; the title at the end shows it with ".DAT" added.
  settings.WatchFile = (data_.folder() + "ticket").c_str();
  settings.DDETopic = "Bridge1";
  // The threshold's unit becomes the document's WeightUnit.
  settings.OnThreshold = CWtVal(100.0, UnitKilogram);
  // A profile that cannot be found yields one message box and the compiled defaults, 4 to 24
  // bytes.
  settings.ProfileName = "NoSuchProfile";
  DocPostView view;
  CTessmarkDoc doc;
  ASSERT_TRUE(Open(settings, doc, view));

  EXPECT_EQ(doc.IndicatorIndex, kIndex);
  EXPECT_STREQ(doc.Settings.Name.c_str(), "Bridge");
  EXPECT_EQ(doc.WeightUnit, UnitKilogram);
  EXPECT_EQ(doc.ConnType, 2);
  // A profile that cannot be opened is reported once and its defaults compiled.
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(doc.ProfileBlock.MinLen, 4);
  EXPECT_EQ(doc.ProfileBlock.MaxLen, 24);
  // DDE topic and the 14 items in table order, the banner in INFO.
  char topic[32] = {};
  // The topic is a string handle on the fixture's DDE instance, read back as text.
  DdeQueryStringA(DdeInst, doc.TopicHsz, topic, sizeof topic, CP_WINANSI);
  EXPECT_STREQ(topic, "Bridge1");
  EXPECT_EQ(doc.ItemCount, 14);
  for (int i = 0; i < DdeItemCount; ++i) {
    ASSERT_NE(doc.Items[i], nullptr);
    EXPECT_STREQ(doc.Items[i]->Name.c_str(), kDdeItemTable[i].name);
  }
  EXPECT_STREQ(static_cast<CDDEItemStr*>(doc.Items[ItemINFO])->Value.c_str(),
               "Tarvex Server Ver 2.30.1 Compiled: May 24 2017 09:31:39");
  // OnNewDocument already stamped today, so no new day is reported.
  EXPECT_FALSE(doc.IsNewDay());
  EXPECT_EQ(doc.GetTitle().str(), "Bridge  Watch File: " + data_.folder() + "ticket.DAT");
  doc.OnCloseDocument();
}

TEST_F(DocStartTest, DamagedSettingsFileIsReportedAndTheDocumentStillOpens) {
  CIndSettings settings;
  settings.Name = "Bridge";
  settings.Port = "TCP/IP";
  ASSERT_TRUE(settings.Save(kIndex));
  // Cut after the schema number and the name: the port text is missing.
  std::filesystem::resize_file(CIndSettings::FileName(kIndex).c_str(), 4 + 1 + 6);
  // Disabled communications keep the half-read settings from opening anything.
  CTessmarkApp::CommDisabled = 1;
  DocPostView view;
  CTessmarkDoc doc;
  doc.AddView(&view);
  ASSERT_TRUE(doc.OnNewDocument());
  // Further boxes may follow, but the first must be the archive error.
  ASSERT_GE(boxes_.calls().size(), 1u);
  const std::string text = boxes_.calls()[0].text.str();
  EXPECT_EQ(text.rfind("Archive Error [", 0), 0u) << text;
  const std::string path = CIndSettings::FileName(kIndex).c_str();
  ASSERT_NE(text.find(path), std::string::npos) << text;
  // The path must appear exactly once in the message.
  EXPECT_EQ(text.find(path, text.find(path) + 1), std::string::npos)
      << "path shown twice: " << text;
  EXPECT_STREQ(doc.Settings.Name.c_str(), "Bridge") << "what was read before the damage stands";
  EXPECT_STREQ(doc.GetTitle().c_str(), "Communications Disabled");
  doc.OnCloseDocument();
}

// A folder or pipe under the settings file's name holds no settings at all:
// opening the indicator with the record's defaults would open a port nobody
// configured, so it is reported like a damaged file and the indicator stays shut.
class DocSettingsNotAFileTest : public DocFixture,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(DocSettingsNotAFileTest, IsReportedAndTheIndicatorDoesNotOpen) {
  const std::string path = CIndSettings::FileName(kIndex).c_str();
  // A folder or a FIFO stands at the settings file's path; the start must fail with one exact
  // message.
  if (std::string(GetParam()) == "folder")
    std::filesystem::create_directory(path);
  else
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  CTessmarkApp::CommDisabled = 1;  // a wrong start would at least not reach a real port
  DocPostView view;
  CTessmarkDoc doc;
  doc.AddView(&view);
  EXPECT_FALSE(doc.OnNewDocument());
  ASSERT_EQ(boxes_.calls().size(), 1u);
  const std::string text = boxes_.calls()[0].text.str();
  EXPECT_EQ(text, "Archive Error [" + path +
                      ": a folder, pipe or device stands under this name, not a file.]");
  doc.OnCloseDocument();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DocSettingsNotAFileTest, ::testing::Values("folder", "pipe"));

struct OutputFlagsCase {
  DWORD flags;
  bool posted;
};

void PrintTo(const OutputFlagsCase& c, std::ostream* os) {
  *os << "output flags 0x" << std::hex << c.flags << std::dec;
}

class DocOutputFlagsTest : public DocFixture,
                           public ::testing::WithParamInterface<OutputFlagsCase> {};

TEST_P(DocOutputFlagsTest, OutputStartsOnlyWithFlags) {
  CIndSettings settings;
  settings.Port = "File";
  settings.WatchFile = (data_.folder() + "*.DAT").c_str();
  settings.OutputFlags = GetParam().flags;
  DocPostView view;
  CTessmarkDoc doc;
  ASSERT_TRUE(Open(settings, doc, view));
  int start_output_posts = 0;
  for (const auto& post : view.posts()) {
    // Any nonzero flag, 0x100 included, posts exactly one ID_START_OUTPUT with lParam 0; zero
    // posts none.
    if (post.msg == WM_COMMAND && post.wp == ID_START_OUTPUT) {
      EXPECT_EQ(post.lp, 0);
      ++start_output_posts;
    }
  }
  EXPECT_EQ(start_output_posts, GetParam().posted ? 1 : 0);
  doc.OnCloseDocument();
}

INSTANTIATE_TEST_SUITE_P(Flags, DocOutputFlagsTest,
                         ::testing::Values(OutputFlagsCase{0, false}, OutputFlagsCase{1, true},
                                           OutputFlagsCase{2, true}, OutputFlagsCase{4, true},
                                           OutputFlagsCase{0x100, true}));

// --- serial start -----------------------------------------------------------------

TEST_F(DocStartTest, MissingSerialPortFailsTheStartWithOneMessage) {
  CIndSettings settings;
  // A device path that does not exist.
  settings.Port = "/dev/tarvex-no-such-port";
  settings.OutputFlags = 2;
  DocPostView view;
  CTessmarkDoc doc;
  EXPECT_FALSE(Open(settings, doc, view));
  // The first box reports the missing profile, the second starts with the port error and its CR
  // LF.
  ASSERT_EQ(boxes_.calls().size(), 2u) << "the missing profile, then the port";
  EXPECT_EQ(boxes_.calls()[1].text.str().rfind("Communications error starting port: "
                                               "/dev/tarvex-no-such-port\r\n",
                                               0),
            0u)
      << boxes_.calls()[1].text;
  EXPECT_EQ(doc.Comm, nullptr);
  // Output flag 2 posts nothing because the start failed.
  EXPECT_TRUE(view.posts().empty()) << "no output for a document that did not start";
}

TEST_F(DocStartTest, SerialPortFailureShowsTheSystemsOwnReason) {
  // A socket file cannot be opened as a port (errno 6, which is also the number
  // of a Windows error with a text of its own).
  const std::string path = (data_ / "port.sock").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  // Binding creates a socket file at the path, which the port open then fails on.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  CIndSettings settings;
  settings.Port = path.c_str();
  DocPostView view;
  CTessmarkDoc doc;
  EXPECT_FALSE(Open(settings, doc, view));
  ::close(fd);
  ASSERT_FALSE(boxes_.calls().empty());
  // The last box, after the missing profile's, ends with the system's text for the error.
  EXPECT_EQ(boxes_.calls().back().text.str(),
            "Communications error starting port: " + path + "\r\nNo such device or address");
}

TEST_F(DocStartTest, SerialIndicatorOnAPtyStartsReadsAndStops) {
  tarvex::test::PtyPair pty;
  // The pty reports CTS and DSR as on, so the title lists both.
  tarvex::test::ScopedModemLines lines(MS_CTS_ON | MS_DSR_ON);
  CIndSettings settings;
  settings.Name = "Floor";
  settings.Port = pty.slave_path().c_str();
  settings.OutputFlags = 4;
  DocPostView view;
  {
    CTessmarkDoc doc;
    ASSERT_TRUE(Open(settings, doc, view));
    ASSERT_NE(doc.Comm, nullptr);
    EXPECT_EQ(doc.ConnType, 0);
    // The reader thread reports the modem lines; the view then refreshes the title.
    ASSERT_TRUE(view.WaitForPost({WM_COMMAND, ID_MODEM_STATUS_CHANGED, 0}));
    doc.UpdateTitle();
    EXPECT_EQ(doc.GetTitle().str(), "Floor  " + pty.slave_path() + " - 9600,N,8,1  CTS DSR");
    // The default profile: a weight frame from the indicator reaches the view as its length.
    ASSERT_TRUE(pty.Write("noise\n+0012.5 LB G\r"));
    EXPECT_TRUE(view.WaitForPost({WM_COMM_FRAME, 15, 0}));
    int start_output_posts = 0;
    for (const auto& post : view.posts()) {
      start_output_posts += post.msg == WM_COMMAND && post.wp == ID_START_OUTPUT;
    }
    // Output flag 4 starts output exactly once.
    EXPECT_EQ(start_output_posts, 1);
    doc.OnCloseDocument();
  }
  // The reader thread ended with the document: the port can be opened again.
  CComm again(pty.slave_path().c_str());
  EXPECT_TRUE(again.IsOpen());
}

}  // namespace
