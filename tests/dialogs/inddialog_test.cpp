// Indicator setup: tabs, pre-fill, enabling, lists, and what OK writes.
#include "dialogs/inddialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <fstream>

#include "data_folder.h"
#include "dialog_driver.h"
#include "resources/dialog_templates.h"
#include "storage_list.h"
#include "support/message_box_recorder.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

// What the dialog starts an indicator from before any file is read.
CIndSettings Prefilled(int index) {
  CIndSettings r;
  r.Name.Empty();
  r.Port.Format("COM%d", index + 1);
  r.ProfileName = "SMA_DMD";
  r.OnThreshold = CWtVal(1500.0, UnitPound);
  r.OffThreshold = CWtVal(0.0, UnitPound);
  return r;
}

std::vector<unsigned char> BytesOf(CIndSettings& record) {
  return StoredBytes([&](CArchive& ar) { record.Serialize(ar); });
}

class IndicatorSetup : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data / "DevProfiles");
    for (const char* name : {"SMA_DMD", "Avery", "cardinal"}) {
      std::ofstream(data / "DevProfiles" / (std::string(name) + ".DDE_Prof")) << "";
    }
  }
  // Indicator `index` saved with `record`, and enabled in the configuration.
  void Enable(int index, CIndSettings& record) {
    ASSERT_TRUE(record.Save(index));
    config.AutoOpenMask |= 1u << index;
    ASSERT_TRUE(config.Save());
  }
  std::vector<unsigned char> File(int index) {
    return ReadBytes(CIndSettings::FileName(index).c_str());
  }

  ScopedDataFolder data;
  CAppConfig config;
  MessageBoxRecorder boxes;
};

TEST_F(IndicatorSetup, AnIndicatorNotEnabledShowsThePrefill) {
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Setup Indicators");
    SelectTab(box, IDC_IND_TABS, 4);
    EXPECT_FALSE(Checked(box, IDC_IND_ENABLED));
    EXPECT_EQ(Text(box, IDC_IND_NAME), "");
    EXPECT_EQ(Text(box, IDC_IND_PORT), "COM5");
    EXPECT_EQ(Text(box, IDC_IND_BAUD), "9600");
    EXPECT_EQ(Text(box, IDC_IND_PARITY), "N");
    EXPECT_EQ(Text(box, IDC_IND_DATA_BITS), "8");
    EXPECT_EQ(Text(box, IDC_IND_STOP_BITS), "1");
    EXPECT_EQ(Text(box, IDC_IND_PROFILE), "SMA_DMD");
    EXPECT_EQ(Text(box, IDC_IND_ON), "1500");
    EXPECT_EQ(Text(box, IDC_IND_ON_UNIT), "LB");
    EXPECT_EQ(Text(box, IDC_IND_OFF), "0");
    EXPECT_EQ(Text(box, IDC_IND_OFF_UNIT), "LB");
    EXPECT_EQ(Text(box, IDC_IND_TOPIC), "");
    EXPECT_FALSE(Checked(box, IDC_IND_PRINTER_OUTPUT) || Checked(box, IDC_IND_STABLE_WEIGHTS) ||
                 Checked(box, IDC_IND_TIMED_CAPTURE));
    // Without a capture option nothing about output can be set.
    EXPECT_FALSE(Enabled(box, IDC_IND_STORAGE));
    EXPECT_FALSE(Enabled(box, IDC_IND_ON));
    EXPECT_FALSE(Enabled(box, IDC_IND_INTERVAL));
    EXPECT_TRUE(Enabled(box, IDC_IND_INTERVAL_UNIT));
    // Serial line settings show for a COM port; the others hide.
    EXPECT_TRUE(Shown(box, IDC_IND_BAUD));
    EXPECT_FALSE(Shown(box, IDC_IND_IP_ADDRESS));
    EXPECT_FALSE(Shown(box, IDC_IND_WATCH_FILE));
    EXPECT_FALSE(Shown(box, IDC_IND_SOCKET_CLIENT));
    // Profiles sorted without regard to case; the baud list keeps 56700.
    EXPECT_EQ(Entries(box, IDC_IND_PROFILE),
              (std::vector<std::string>{"Avery", "cardinal", "SMA_DMD"}));
    auto bauds = Entries(box, IDC_IND_BAUD);
    EXPECT_EQ(bauds[8], "56700");
    auto ports = Entries(box, IDC_IND_PORT);
    ASSERT_GE(ports.size(), 26u);
    EXPECT_EQ(ports[23], "COM24");
    EXPECT_EQ(ports[24], "TCP/IP");
    EXPECT_EQ(ports[25], "File");
    EXPECT_EQ(Entries(box, IDC_IND_INTERVAL_UNIT),
              (std::vector<std::string>{"ms", "secs", "mins", "hours"}));
    EXPECT_EQ(Entries(box, IDC_IND_HOTKEY).size(), 40u);
    Click(box, IDCANCEL);
  });
}

TEST_F(IndicatorSetup, EnablingAndEditingATabWritesItsFileAndTheMask) {
  CIndDialog dialog(config);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    SelectTab(box, IDC_IND_TABS, 1);
    Click(box, IDC_IND_ENABLED);
    Type(box, IDC_IND_NAME, "Weighbridge In");
    Choose(box, IDC_IND_PORT, CIndDialog::kTcpEntry);
    EXPECT_TRUE(Shown(box, IDC_IND_IP_ADDRESS));
    EXPECT_FALSE(Shown(box, IDC_IND_BAUD));
    Type(box, IDC_IND_IP_ADDRESS, "10.0.0.7");
    Type(box, IDC_IND_IP_PORT, "4001");
    Type(box, IDC_IND_PING, "30");
    Click(box, IDC_IND_STABLE_WEIGHTS);
    EXPECT_TRUE(Enabled(box, IDC_IND_ON));
    Type(box, IDC_IND_ON, "2.5");
    Choose(box, IDC_IND_ON_UNIT, UnitKilogram);
    Type(box, IDC_IND_TOPIC, "SCALE2");
    ChooseText(box, IDC_IND_PARITY, "E");
    Choose(box, IDC_IND_HOTKEY, 30);  // "F5"
    SaveDialogPicture(box, "dialog_setup_indicators.png");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(config.AutoOpenMask, 0x2u);
  CAppConfig saved;
  saved.Load();
  EXPECT_EQ(saved.AutoOpenMask, 0x2u);

  CIndSettings expected = Prefilled(1);
  expected.Name = "Weighbridge In";
  expected.Port = "TCP/IP";
  expected.IPAddress = "10.0.0.7";
  expected.TCPPort = 4001;
  expected.PingInterval = 30;
  expected.OutputFlags = 2;
  expected.OnThreshold = CWtVal(2.5, UnitKilogram);
  expected.DDETopic = "SCALE2";
  expected.Parity = 2;  // "E"
  expected.HotKey = "F5";
  expected.PieceWeight = CWtVal(0.0, UnitPound);  // shown and stored in pounds
  EXPECT_EQ(File(1), BytesOf(expected));
  EXPECT_FALSE(fs::exists(CIndSettings::FileName(0).c_str()));
}

// Every number is typed and saved with the point, whatever the desktop's locale
// (scripts/test runs these again under de_DE.UTF-8, which writes a comma).
TEST_F(IndicatorSetup, TypedDecimalsAreSavedWithThePoint) {
  struct Field {
    UINT id;
    const char* typed;
    double expected;
    double CIndSettings::*value;   // a plain number of the record, or
    CWtVal CIndSettings::*weight;  // a weight of it
  };
  const Field fields[] = {
      {IDC_IND_ON, "12.5", 12.5, nullptr, &CIndSettings::OnThreshold},
      {IDC_IND_OFF, "0.25", 0.25, nullptr, &CIndSettings::OffThreshold},
      {IDC_IND_PIECE_WEIGHT, "4.75", 4.75, nullptr, &CIndSettings::PieceWeight},
      {IDC_IND_TARGET, "1250.5", 1250.5, &CIndSettings::Target, nullptr},
      {IDC_IND_TOLERANCE, "2.125", 2.125, &CIndSettings::Tolerance, nullptr},
  };
  CIndSettings first = Prefilled(0);
  Enable(0, first);
  CIndDialog dialog(config);
  RunDialog(dialog, [&](QDialog* box) {
    Click(box, IDC_IND_STABLE_WEIGHTS);
    Click(box, IDC_IND_COUNTING);
    for (const Field& f : fields) Type(box, f.id, f.typed);
    Click(box, IDOK);
  });
  CIndSettings saved;
  saved.Load(0);
  for (const Field& f : fields) {
    const double value = f.weight ? (saved.*f.weight).Value : saved.*f.value;
    EXPECT_EQ(value, f.expected) << "control " << f.id << " typed " << f.typed;
  }

  // Shown again as typed, with the point.
  CIndDialog again(config);
  RunDialog(again, [&](QDialog* box) {
    for (const Field& f : fields) EXPECT_EQ(Text(box, f.id), f.typed) << "control " << f.id;
    Click(box, IDCANCEL);
  });
}

TEST_F(IndicatorSetup, EachTabKeepsItsOwnValuesWhileTabsChange) {
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    Type(box, IDC_IND_NAME, "First");
    Type(box, IDC_IND_TOPIC, "ONE");
    SelectTab(box, IDC_IND_TABS, 2);
    EXPECT_EQ(Text(box, IDC_IND_NAME), "");
    EXPECT_EQ(Text(box, IDC_IND_PORT), "COM3");
    Type(box, IDC_IND_NAME, "Third");
    SelectTab(box, IDC_IND_TABS, 0);
    EXPECT_EQ(Text(box, IDC_IND_NAME), "First");
    EXPECT_EQ(Text(box, IDC_IND_TOPIC), "ONE");
    SelectTab(box, IDC_IND_TABS, 2);
    EXPECT_EQ(Text(box, IDC_IND_NAME), "Third");
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(dialog.Records[0].Name, "First");
  EXPECT_EQ(dialog.Records[2].Name, "Third");
}

TEST_F(IndicatorSetup, DisablingKeepsTheFileAndClearsTheBitOnly) {
  CIndSettings third = Prefilled(2);
  third.Name = "Old";
  Enable(2, third);
  CIndSettings fifth = Prefilled(4);
  fifth.Name = "Stays";
  Enable(4, fifth);
  const auto third_file = File(2);
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    SelectTab(box, IDC_IND_TABS, 2);
    EXPECT_TRUE(Checked(box, IDC_IND_ENABLED));
    EXPECT_EQ(Text(box, IDC_IND_NAME), "Old");
    Click(box, IDC_IND_DELETE);
    EXPECT_EQ(Text(box, IDC_IND_NAME), "");
    EXPECT_FALSE(Checked(box, IDC_IND_ENABLED));
    Click(box, IDOK);
  });
  EXPECT_EQ(config.AutoOpenMask, 0x10u);
  CAppConfig saved;
  saved.Load();
  EXPECT_EQ(saved.AutoOpenMask, 0x10u);
  EXPECT_EQ(File(2), third_file);
  EXPECT_EQ(File(4), BytesOf(fifth));
}

TEST_F(IndicatorSetup, OkWithoutAChangeOfEnablingSavesTheFilesButNotTheConfiguration) {
  CIndSettings first = Prefilled(0);
  first.Name = "Scale";
  Enable(0, first);
  fs::remove(CAppConfig::FileName().c_str());
  fs::remove(CIndSettings::FileName(0).c_str());
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) { Click(box, IDOK); });
  EXPECT_FALSE(fs::exists(CAppConfig::FileName().c_str()));
  // The prefilled record (its file was gone when the dialog read it), its piece
  // weight now in pounds as the tab shows it.
  CIndSettings expected = Prefilled(0);
  expected.PieceWeight = CWtVal(0.0, UnitPound);
  EXPECT_EQ(File(0), BytesOf(expected));
}

// Each field the tab shows goes back unchanged when nothing is touched: none is
// shown and then forgotten, none stored that was never shown.
TEST_F(IndicatorSetup, OkWithoutATouchKeepsEveryShownField) {
  CIndSettings r = Prefilled(0);
  r.Name = "North";
  r.Port = "TCP/IP";
  r.IPAddress = "127.0.0.9";
  r.TCPPort = 10001;
  r.PingInterval = 30;
  r.Baud = 19200;
  r.Parity = 2;
  r.DataBits = 7;
  r.StopBits = 20;
  r.WatchFile = "/srv/drop/*.DAT";
  r.ProfileName = "Avery";
  r.ClientLineTemplate = "%i %m %p";
  r.OnThreshold = CWtVal(120.5, UnitKilogram);
  r.OffThreshold = CWtVal(-3.25, UnitMetricTonne);
  r.Sample = 6;
  r.DDETopic = "SCALE2";
  r.OutputFlags = 7;
  r.ClientLineOn = 1;
  r.OutputTarget = "*3";
  r.CountingOn = 1;
  r.PieceWeight = CWtVal(0.125, UnitPound);
  r.SampleSize = 250;
  r.ShiftTimes[0] = 600;
  r.ShiftTimes[1] = 1430;
  r.ShiftTimes[2] = 5;
  r.Tolerance = 0.75;
  r.Target = 1250.0;
  r.TimedCount = 15;
  r.TimedUnit = 2;
  r.PrintOn = 1;
  r.ColumnNames = 1;
  r.LinePrinter = 1;
  r.HotKeyOn = 1;
  r.HotKeyShift = 1;
  r.HotKeyCtrl = 0;
  r.HotKeyAlt = 1;
  r.HotKey = "F5";
  r.WedgeTemplate = "*W%0D";
  r.PlugInOptions = 1;
  Enable(0, r);
  CIndDialog dialog(config);
  RunDialog(dialog, [&](QDialog* box) { Click(box, IDOK); });
  // This machine's printers decide the printer list's first entry, which a
  // printer name not in the list gives way to.
  r.Printer = dialog.Records[0].Printer;
  EXPECT_EQ(File(0), BytesOf(r));
}

// A settings file damaged after its name: the dialog says which file and why,
// once, shows what was read before the damage and opens every other tab.
TEST_F(IndicatorSetup, ADamagedSettingsFileIsSaidAndWhatWasReadShows) {
  CIndSettings first = Prefilled(0);
  first.Name = "Read before the damage";
  Enable(0, first);
  CIndSettings second = Prefilled(1);
  second.Name = "Whole";
  Enable(1, second);
  const auto whole = File(0);
  WriteBytes(CIndSettings::FileName(0).c_str(),
             std::vector<unsigned char>(whole.begin(), whole.begin() + 60));
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(Text(box, IDC_IND_NAME), "Read before the damage");
    SelectTab(box, IDC_IND_TABS, 1);
    EXPECT_EQ(Text(box, IDC_IND_NAME), "Whole");
    Click(box, IDCANCEL);
  });
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text.Find(CIndSettings::FileName(0)), 0) << boxes.calls()[0].text;
  EXPECT_EQ(boxes.calls()[0].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(IndicatorSetup, CancelWritesNothing) {
  CIndSettings first = Prefilled(0);
  Enable(0, first);
  const auto config_file = ReadBytes(CAppConfig::FileName().c_str());
  const auto first_file = File(0);
  CIndDialog dialog(config);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    Type(box, IDC_IND_NAME, "Changed");
    Click(box, IDC_IND_ENABLED);
    SelectTab(box, IDC_IND_TABS, 3);
    Click(box, IDC_IND_ENABLED);
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(config.AutoOpenMask, 0x1u);
  EXPECT_EQ(ReadBytes(CAppConfig::FileName().c_str()), config_file);
  EXPECT_EQ(File(0), first_file);
  EXPECT_FALSE(fs::exists(CIndSettings::FileName(3).c_str()));
}

TEST_F(IndicatorSetup, ValuesOutsideTheListsAreKeptAndUnitsShownWithTheirValues) {
  CIndSettings first = Prefilled(0);
  first.Port = "/dev/ttyUSB7";  // a device not on this machine
  first.Baud = 57600;           // not in the list
  first.PieceWeight = CWtVal(2.0, UnitKilogram);
  first.CountingOn = 1;
  first.ShiftTimes[0] = 630;
  first.PlugInName = "excel";
  first.PrintOn = 0;
  Enable(0, first);
  CIndSettings second = Prefilled(1);
  second.Port = "com3";
  Enable(1, second);
  fs::create_directories(data / "prog/CapDLLs");
  for (const char* f : {"Tarvex_Text.so", "Tarvex_Excel2002.so", "Tarvex_Excel_97.so"})
    std::ofstream(data / "prog/CapDLLs" / f) << "";
  CString program = ProgramFolder;
  ProgramFolder = (data.dir().folder() + "prog/").c_str();
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(Text(box, IDC_IND_PORT), "/dev/ttyUSB7");
    EXPECT_TRUE(Shown(box, IDC_IND_BAUD));
    EXPECT_EQ(Text(box, IDC_IND_PIECE_WEIGHT), "4.40925");
    EXPECT_EQ(Text(box, IDC_IND_PIECE_UNIT), "LB");
    EXPECT_TRUE(Enabled(box, IDC_IND_PIECE_WEIGHT));
    EXPECT_EQ(Text(box, IDC_IND_SHIFT1), "6:30");
    auto storage = Entries(box, IDC_IND_STORAGE);
    ASSERT_EQ(storage.size(), 3u);
    EXPECT_NE(std::find(storage.begin(), storage.end(), "Excel 97"), storage.end());
    // The prefix search starts at the second entry.
    int chosen = Chosen(box, IDC_IND_STORAGE);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(storage[static_cast<size_t>(chosen)].rfind("Excel", 0), 0u);
    EXPECT_EQ(chosen, storage[1].rfind("Excel", 0) == 0 ? 1 : 2);
    SelectTab(box, IDC_IND_TABS, 1);
    // "com3" is no entry: the first tab's choice stays.
    EXPECT_EQ(Text(box, IDC_IND_PORT), "/dev/ttyUSB7");
    EXPECT_EQ(Chosen(box, IDC_IND_STORAGE), -1);
    Click(box, IDOK);
  });
  ProgramFolder = program;
  EXPECT_EQ(dialog.Records[0].Baud, 57600);  // no entry was chosen: the value stays
  EXPECT_NEAR(dialog.Records[0].PieceWeight.Value, 4.40925, 1e-9);
  EXPECT_EQ(dialog.Records[0].PieceWeight.Unit, UnitPound);
  EXPECT_EQ(dialog.Records[0].ShiftTimes[0], 630);
  EXPECT_EQ(dialog.Records[0].Port, "/dev/ttyUSB7");
  EXPECT_EQ(dialog.Records[0].PlugInName.Left(5), "Excel");
  EXPECT_EQ(dialog.Records[1].Port, "/dev/ttyUSB7");
  EXPECT_EQ(dialog.Records[1].PlugInName, "");
}

// The program's own CapDLLs as built: the outputs are offered, the spreadsheet
// plug-ins' office server beside them is not.
TEST_F(IndicatorSetup, StorageOffersTheBuiltOutputsOnly) {
  const std::vector<std::string> storage = StorageListOf(config, TARVEX_BINARY_DIR "/");
  const std::vector<std::string> outputs{"ADO", "Excel2000", "Excel2002", "Excel97", "Text"};
  EXPECT_EQ(storage, outputs) << "every entry must load as an output plug-in";
}

struct PortCase {
  const char* name;
  const char* port;  // the first indicator's saved port
  int chosen;        // the port list's choice; -1 none
  bool serial, tcp, watch;
};

class PortControls : public IndicatorSetup, public testing::WithParamInterface<PortCase> {};

// Only the settings of the chosen kind of port show; with no port chosen, the
// serial line's.
TEST_P(PortControls, ShowTheSettingsOfTheChosenKindOfPort) {
  const PortCase& c = GetParam();
  CIndSettings first = Prefilled(0);
  first.Port = c.port;
  first.WatchFile = "/srv/drop/*.DAT";
  Enable(0, first);
  CIndDialog dialog(config);
  RunDialog(dialog, [&](QDialog* box) {
    EXPECT_EQ(Chosen(box, IDC_IND_PORT), c.chosen);
    for (UINT id :
         {IDC_IND_BAUD, IDC_IND_PARITY, IDC_IND_DATA_BITS, IDC_IND_STOP_BITS, IDC_IND_BAUD_LABEL,
          IDC_IND_PARITY_LABEL, IDC_IND_DATA_LABEL, IDC_IND_STOP_LABEL})
      EXPECT_EQ(Shown(box, id), c.serial) << id;
    for (UINT id : {IDC_IND_IP_ADDRESS, IDC_IND_IP_PORT, IDC_IND_PING, IDC_IND_IP_ADDRESS_LABEL,
                    IDC_IND_IP_PORT_LABEL, IDC_IND_PING_LABEL})
      EXPECT_EQ(Shown(box, id), c.tcp) << id;
    for (UINT id : {IDC_IND_WATCH_FILE, IDC_IND_WATCH_LABEL})
      EXPECT_EQ(Shown(box, id), c.watch) << id;
    EXPECT_EQ(Text(box, IDC_IND_WATCH_FILE), "/srv/drop/*.DAT");
    Type(box, IDC_IND_WATCH_FILE, "/srv/other/T*.TXT");
    Click(box, IDOK);
  });
  CIndSettings saved;
  saved.Load(0);
  EXPECT_EQ(saved.Port, c.port) << "no choice keeps the saved port";
  EXPECT_EQ(saved.WatchFile, "/srv/other/T*.TXT");
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, PortControls,
    testing::Values(PortCase{"ComPort", "COM7", 6, true, false, false},
                    PortCase{"NoChoice", "com3", -1, true, false, false},
                    PortCase{"Tcp", "TCP/IP", CIndDialog::kTcpEntry, false, true, false},
                    PortCase{"WatchedFile", "File", CIndDialog::kFileEntry, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndicatorSetup, SendToPrinterReloadsTheTabFromTheRecord) {
  CIndDialog dialog(config);
  RunDialog(dialog, [](QDialog* box) {
    Type(box, IDC_IND_NAME, "typed, not stored");
    Click(box, IDC_IND_PRINT_ON);
    EXPECT_EQ(Text(box, IDC_IND_NAME), "");
    EXPECT_TRUE(Checked(box, IDC_IND_PRINT_ON));
    EXPECT_TRUE(Enabled(box, IDC_IND_COLUMN_NAMES));
    EXPECT_TRUE(Enabled(box, IDC_IND_LINE_PRINTER));
    Click(box, IDC_IND_PRINT_ON);
    EXPECT_FALSE(Enabled(box, IDC_IND_COLUMN_NAMES));
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(dialog.Records[0].PrintOn, 0);
}

TEST_F(IndicatorSetup, AdvancedEditsTheTabsCaptureLayoutAndBrowseFillsTheTarget) {
  CIndDialog dialog(config);
  RunDialog(dialog, [this](QDialog* box) {
    Click(box, IDC_IND_PRINTER_OUTPUT);
    OnNextDialog([](QDialog* capture) {
      EXPECT_EQ(capture->windowTitle().toStdString(), "Capture Settings");
      Type(capture, IDC_CAP_ITEMS[0], "Z");
      Click(capture, IDOK);
    });
    Click(box, IDC_IND_ADVANCED);
    const std::string chosen = (data / "out.XLS").string();
    OnNextDialog([chosen](QDialog* files) {
      auto* picker = qobject_cast<QFileDialog*>(files);
      ASSERT_NE(picker, nullptr);
      picker->selectFile(QString::fromStdString(chosen));
      QMetaObject::invokeMethod(picker, "accept");
    });
    Click(box, IDC_IND_BROWSE);
    EXPECT_EQ(Text(box, IDC_IND_TARGET_FILE), chosen);
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(dialog.Records[0].Capture.ItemColumns[0], "Z");
}

}  // namespace
}  // namespace tarvex::test
