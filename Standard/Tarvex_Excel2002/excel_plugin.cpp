// The Excel output plug-in: one row per call, one cell per value, the date and
// time in a cell of its own, written through Excel's automation members.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "Tarvex_Excel2002/excel_error_log.h"
#include "Tarvex_Excel2002/excel_variant.h"
#include "Tarvex_Excel2002/workbook_outage.h"
#include "platform/automation/office_windows.h"
#include "platform/automation/oledisp.h"
#include "platform/automation/spreadsheet_members.h"
#include "platform/core/clock.h"
#include "platform/core/messagebox.h"
#include "platform/core/text_append.h"
#include "platform/module/plugin_note.h"
#include "platform/module/program_check.h"
#include "platform/module/program_end.h"
#include "platform/shell/folders.h"
#include "platform/sync/handle.h"
#include "plugin_common/error_log.h"
#include "plugin_common/instance_record.h"

namespace {

constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr const char kDateFormat[] = "mm/dd/yy HH:MM:SS";
// FindFirstEmptyRow looks no further than this row.
constexpr int kLastSearchedRow = 500000;
// Half a second, in days: a cell nearer zero than this is empty.
constexpr double kHalfSecond = 1.0 / 172800;

// An object-returning property get; the result is attached to `into`, whose
// previous object is released. Returns the new object (NULL without one).
LPDISPATCH GetObject(COleDispatchDriver& from, DISPID member, COleDispatchDriver& into) {
  LPDISPATCH result = nullptr;
  from.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, VTS_NONE);
  into.AttachDispatch(result);
  return result;
}

// The box of a failed connection: owner none, brought to the front.
void ConnectionBox(const char* text, const char* caption) {
  char box[1024];
  std::snprintf(box, sizeof box, "%s", text);
  ShowMessageBox(box, caption, MB_OK | MB_SETFOREGROUND);
}

// Where the rows of an unnamed workbook are kept when nobody can see it: the
// data folder, under a name that says whose rows they are and from when. Several
// may be kept in one second (the program's end saves every left workbook, and
// one indicator may have left several): a name already taken gets a number, so
// no kept workbook ever replaces another.
CString KeptWorkbookPath(int instance) {
  CString stem;
  stem.Format("%sIndicator %d unnamed workbook %s", VersionedDataFolder().c_str(), instance + 1,
              LocalTimeText("%Y-%m-%d %H-%M-%S", CurrentTime()).c_str());
  CString path = stem + ".xlsx";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path.c_str(), ec); ++n) {
    path.Format("%s (%d).xlsx", stem.c_str(), n);
  }
  return path;
}

// Saves a copy of an unnamed workbook in the data folder and says where: in the
// indicator's window (the program's log once that is gone) and the error log.
void SaveUnnamedCopy(int instance, COleDispatchDriver& workbook) {
  const CString path = KeptWorkbookPath(instance);
  CString line;
  try {
    workbook.InvokeHelper(xl::SaveCopyAs, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR,
                          path.c_str());
    line = "Rows of the unnamed workbook saved to " + path;
  } catch (const std::exception& e) {
    line = "Rows of the unnamed workbook could not be saved to " + path + ": " + e.what();
  }
  SayInIndicatorWindow(instance, line);
  LogError(line + "\r\n");
}

// An unnamed workbook shown on the display that its indicator let go of: the
// user's from then on. Its application and workbook are held here, so that its
// office runs on until the user has closed the workbook, and so that its rows
// can still be saved should the program end first (its office ends with it).
struct LeftWorkbook {
  int instance = 0;
  HWND window = nullptr;
  COleDispatchDriver app;
  COleDispatchDriver workbook;
};

// The program's end empties the list before the plug-in is unloaded. Should a
// host unload it with workbooks still listed, they are let go of without a
// call: the office bridge may already be gone by then.
struct LeftWorkbooks {
  std::vector<std::unique_ptr<LeftWorkbook>> books;
  ~LeftWorkbooks() {
    for (auto& book : books) static_cast<void>(book.release());
  }
};

std::vector<std::unique_ptr<LeftWorkbook>>& LeftToUser() {
  static LeftWorkbooks left;
  return left.books;
}

// Letting go of a left workbook whose window the user has closed ends its office.
// Runs at the program's regular check, and when an output starts.
void EndOfficesTheUserIsDoneWith() {
  std::erase_if(LeftToUser(), [](const auto& left) { return !IsWindow(left->window); });
}

// The program ends, and the offices with it: a left workbook the user has not
// closed is saved as a hidden one is, and then its office is ended.
void SaveWhatTheUserLeft() {
  std::vector<std::unique_ptr<LeftWorkbook>> left;
  left.swap(LeftToUser());
  for (const auto& book : left) {
    if (IsWindow(book->window)) SaveUnnamedCopy(book->instance, book->workbook);
  }
}

class CInstanceData : public CInstanceRecord {
 public:
  int Connect(const char* target) override;
  void Release() override;
  int WriteStable(const double* values, int count) override;
  int WriteTimed(const double* values, int count) override;
  int WritePrint(const char** fields, int count) override;
  void MaximizeMainWindow() override;

  COleDispatchDriver App;
  COleDispatchDriver Workbook;
  COleDispatchDriver Workbooks;
  COleDispatchDriver Worksheet;
  COleDispatchDriver Range;
  LPDISPATCH LastDispatch = nullptr;
  int OpenedExisting = 0;
  DWORD ProcessId = 0;
  DWORD ThreadId = 0;
  char Title[100] = {};
  // The target path, kept whole (a path longer than the old 259-character field
  // would otherwise open another file).
  CString Path;
  // A row went to the workbook: an unnamed one then holds rows worth keeping.
  bool WroteRows = false;
  // No workbook to write to, shown in a box at the output start or at the
  // first ticket it loses.
  WorkbookOutage Outage;

 private:
  // `box`: a failure is shown in the connection's box as well. A failure that
  // leaves no sheet begins (or goes on with) the outage; a sheet ends it.
  int ConnectWorkbook(bool box);
  // The liveness test before a write, and the reconnect when it fails or when
  // one is due in an outage: true when the workbook is there. `ticket`: the
  // first failure of an outage is shown.
  bool CheckApplication(bool ticket);
  // The liveness test: the window found at connect time still shows the
  // caption kept then (`whole_caption`, else as far as it was kept), and its
  // process runs (*process_gone when it does not).
  bool IsAlive(bool whole_caption, bool& process_gone);
  // Keeps the rows of an added workbook when the instance lets go of it: saved
  // when hidden, left to the user when shown.
  void KeepUnnamedWorkbook();
  void ConnectSteps();
  void FindFirstEmptyRow(const CString& column, int& counter);
  // Range := Worksheet.Range(cell, cell); NULL when there is no worksheet object.
  LPDISPATCH GetRange(const char* cell);
  void PutValue(const VARIANT& value);
  void PutNow();
  void Save();
  HWND Window() const { return static_cast<HWND>(MainWnd); }
  // The weight writes: -1 when `test_range` and a cell cannot be addressed.
  int WriteWeights(const double* values, int count, const CString& weight_column,
                   const CString* platform_columns, const CString& date_column, int& row,
                   bool test_range);
  // The ticket's cells: 0, or -1 at a cell that cannot be addressed; the
  // office's error is thrown.
  int WriteTicketRow(const char** fields, int count);
  // A ticket the workbook did not take goes with its values and `cause` to the
  // error log, or, where that cannot keep it, to standard error and the window.
  void KeepLostTicket(const char** fields, int count, const char* cause);
};

LPDISPATCH CInstanceData::GetRange(const char* cell) {
  LPDISPATCH result = nullptr;
  Worksheet.InvokeHelper(xl::Range, DISPATCH_PROPERTYGET, VT_DISPATCH, &result,
                         VTS_VARIANT VTS_VARIANT, cell, cell);
  Range.AttachDispatch(result);
  LastDispatch = result;
  return result;
}

void CInstanceData::PutValue(const VARIANT& value) {
  Range.InvokeHelper(xl::Value2, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_VARIANT, &value);
}

// The local date and time the written ticket or weight was taken, in the
// range, shown as a date.
void CInstanceData::PutNow() {
  VARIANT format;
  format.vt = VT_BSTR;
  format.bstrVal = kDateFormat;
  Range.InvokeHelper(xl::NumberFormat, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_VARIANT,
                     &format);
  VARIANT now;
  now.vt = VT_DATE;
  now.date = COleDateTime::FromTime(TakenTime());
  PutValue(now);
}

void CInstanceData::Save() {
  if (OpenedExisting) Workbook.InvokeHelper(xl::Save, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
}

void CInstanceData::ConnectSteps() {
  const ExcelVariant& variant = ThisVariant();
  if (!variant.visible_only_when_started || App.m_lpDispatch != nullptr) {
    App.InvokeHelper(xl::Visible, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, Visible);
  }
  GetObject(App, xl::Workbooks, Workbooks);
  LPDISPATCH book = nullptr;
  if (!Path.IsEmpty()) {
    std::vector<VARIANT> args;
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = Path;
    args.push_back(name);
    for (int i = 0; i < variant.open_missing_arguments; ++i) args.push_back(MissingArgument());
    const std::string info(args.size(), static_cast<char>(VT_VARIANT));
    Workbooks.InvokeHelperV(variant.open_member, DISPATCH_METHOD, VT_DISPATCH, &book,
                            reinterpret_cast<const BYTE*>(info.c_str()), args);
    OpenedExisting = 1;
  } else {
    VARIANT missing = MissingArgument();
    Workbooks.InvokeHelper(xl::Add, DISPATCH_METHOD, VT_DISPATCH, &book, VTS_VARIANT, &missing);
  }
  Workbook.AttachDispatch(book);
  LastDispatch = book;

  MainWnd = FindWindowA(kSpreadsheetWindowClass, nullptr);
  if (MainWnd != nullptr && IsWindow(Window())) {
    if (variant.always_minimises) {
      PostMessageA(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
      Visible = 0;
    } else {
      if (Visible) PostMessageA(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
      GetWindowTextA(Window(), Title, sizeof Title);
      ThreadId = GetWindowThreadProcessId(Window(), &ProcessId);
    }
  }

  COleDispatchDriver sheets;
  GetObject(Workbook, xl::Sheets, sheets);
  LPDISPATCH sheet = nullptr;
  sheets.InvokeHelper(xl::Item, DISPATCH_PROPERTYGET, VT_DISPATCH, &sheet, VTS_I2, 1);
  Worksheet.AttachDispatch(sheet);
  LastDispatch = sheet;

  if (OpenedExisting == 1) {
    FindFirstEmptyRow(Settings.StableWeightColumn, StableRow);
    FindFirstEmptyRow(Settings.TimedWeightColumn, TimedRow);
    FindFirstEmptyRow(Settings.ItemColumns[0], PrintRow);
  }
}

int CInstanceData::ConnectWorkbook(bool box) {
  char text[1024];
  const char* caption = nullptr;
  int result = 0;
  try {
    ConnectSteps();
    // Without an application (an older variant goes on after a failed start)
    // there is no sheet, and the outage goes on.
    if (Worksheet.m_lpDispatch != nullptr) Outage.End(CurrentTime());
    return 0;
  } catch (const COleException& e) {
    // The status alone would tell the user nothing: its meaning follows it.
    std::snprintf(text, sizeof text, "COleException. SCODE: %08lx: %s.",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(e.m_sc)), e.what());
    caption = "COleException";
    result = -1;
  } catch (const COleDispatchException& e) {
    std::snprintf(text, sizeof text, "COleDispatchException. SCODE: %08lx, Description: \"%s\".",
                  static_cast<unsigned long>(e.m_wCode), e.m_strDescription.c_str());
    caption = "COleDispatchException";
    result = -2;
  } catch (...) {
    std::snprintf(text, sizeof text, "General Exception caught.");
    caption = "Catch-All";
    result = -3;
  }
  // An office start may have taken up to its time-out: the next attempt is
  // spaced from now, when this one ended.
  if (Worksheet.m_lpDispatch == nullptr) {
    Outage.AttemptFailed(text, CurrentTime());
  } else {
    // A later step failed (the search for the first empty row): the rows can
    // still be written, and a write meets the error itself.
    LogError(CString(text) + "\r\n");
    Outage.End(CurrentTime());
  }
  if (box) {
    Outage.Shown();
    ConnectionBox(text, caption);
  }
  return result;
}

int CInstanceData::Connect(const char* target) {
  EndOfficesTheUserIsDoneWith();
  OpenedExisting = 0;
  Path = target ? target : "";
  // Each instance has an application of its own; none already running is used.
  COleException error(S_OK);
  if (!App.CreateDispatch("Excel.Application", &error)) {
    // Said once for this start of the output, with the reason; the writes that
    // follow stay quiet instead of each raising a box of its own.
    const CString why = error.m_strWhy.IsEmpty() ? CString(error.what()) : error.m_strWhy;
    Outage.ApplicationFailed(why, CurrentTime());
    Outage.Shown();
    ShowMessageBox(CString("Couldn't start Excel.\n") + why, "Tarvex", MB_OK);
    if (!ThisVariant().connects_after_failed_start) return 0;
  }
  ConnectWorkbook(true);
  return 0;
}

bool CInstanceData::CheckApplication(bool ticket) {
  // In an outage the next attempt waits its turn.
  if (Outage.AttemptDue(CurrentTime())) {
    if (!Outage.Ongoing()) {
      bool process_gone = false;
      if (IsAlive(ticket, process_gone)) return true;
      LogError(process_gone ? "Excel Process Closed\r\n" : "Excel Window Closed\r\n");
    }
    Range.ReleaseDispatch();
    Worksheet.ReleaseDispatch();
    ConnectWorkbook(false);
    if (!Outage.Ongoing()) return true;
  }
  if (ticket && Outage.Unshown()) {
    Outage.Shown();
    ShowMessageBox("Could not restart Excel\n" + Outage.Cause(), "Tarvex", MB_OK | MB_ICONERROR);
  }
  return false;
}

bool CInstanceData::IsAlive(bool whole_caption, bool& process_gone) {
  bool alive = false;
  if (MainWnd != nullptr && IsWindow(Window())) {
    char caption[200];
    GetWindowTextA(Window(), caption, sizeof caption);
    // A ticket compares the whole caption, so one longer than the kept title
    // reconnects at every ticket. Weights, which may come every second, compare
    // only what the title could keep: they reconnect when the window changed.
    const bool same = whole_caption ? CString(caption) == Title
                                    : std::strncmp(caption, Title, sizeof Title - 1) == 0;
    if (same) {
      alive = true;
      HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, TRUE, ProcessId);
      if (process == nullptr) {
        process_gone = true;
      } else {
        CloseHandle(process);
      }
    }
  }
  return alive && !process_gone;
}

void CInstanceData::FindFirstEmptyRow(const CString& column, int& counter) {
  for (;;) {
    CString cell;
    cell.Format("%s%d", column.c_str(), counter + 1);
    if (GetRange(cell) == nullptr) return;
    VARIANT value;
    Range.InvokeHelper(xl::Value2, DISPATCH_PROPERTYGET, VT_VARIANT, &value, VTS_NONE);
    bool used = true;
    if (value.vt == VT_DATE || SUCCEEDED(VariantChangeType(&value, &value, 0, VT_DATE))) {
      used = !(value.date > -kHalfSecond && value.date < kHalfSecond);
    }
    if (!used) return;
    counter += 1;
    if (counter >= kLastSearchedRow) return;
  }
}

int CInstanceData::WriteWeights(const double* values, int count, const CString& weight_column,
                                const CString* platform_columns, const CString& date_column,
                                int& row, bool test_range) {
  // An office that has gone is started again before the write, as a ticket's
  // write does, but quietly: weights may come every second. Those it cannot take,
  // and those without an application, are counted for the outage's line.
  if (Outage.WithoutApplication() ||
      (ThisVariant().reconnects && App.m_lpDispatch != nullptr && !CheckApplication(false))) {
    Outage.LostWeight();
    return test_range ? -1 : 0;
  }
  // Value 0 is the weight, 1 to 3 the platforms; no column exists beyond them.
  const int written = count < 4 ? count : 4;
  for (int i = 0; i < written; ++i) {
    const CString& column = i == 0 ? weight_column : platform_columns[i - 1];
    if (column.IsEmpty()) continue;
    CString cell;
    cell.Format("%s%d", column.c_str(), row + 1);
    if (GetRange(cell) == nullptr && test_range) return -1;
    VARIANT value;
    value.vt = VT_R8;
    value.dblVal = values[i];
    PutValue(value);
    WroteRows = true;
  }
  if (!date_column.IsEmpty()) {
    CString cell;
    cell.Format("%s%d", date_column.c_str(), row + 1);
    if (GetRange(cell) == nullptr && test_range) return -1;
    PutNow();
  }
  row += 1;
  Save();
  return 0;
}

int CInstanceData::WriteStable(const double* values, int count) {
  return WriteWeights(values, count, Settings.StableWeightColumn, Settings.StablePlatformColumns,
                      Settings.StableDateTimeColumn, StableRow, ThisVariant().stable_tests_range);
}

int CInstanceData::WriteTimed(const double* values, int count) {
  return WriteWeights(values, count, Settings.TimedWeightColumn, Settings.TimedPlatformColumns,
                      Settings.TimedDateTimeColumn, TimedRow, true);
}

int CInstanceData::WritePrint(const char** fields, int count) {
  // Without a workbook (the application could not start, or its workbook could
  // not be opened, which was said once) the ticket goes with its values to the
  // error log, and the output goes on: a failure here would restart it and say
  // the same again at every ticket.
  if (Outage.WithoutApplication() || (ThisVariant().reconnects && !CheckApplication(true))) {
    KeepLostTicket(fields, count, Outage.Cause());
    return 0;
  }
  // A write the workbook refuses part-way (a column that names no cell, an
  // office that broke off) fails: the program stops the output and starts it
  // again. The ticket is kept with its values as one without a workbook is.
  try {
    const int result = WriteTicketRow(fields, count);
    if (result != 0) {
      KeepLostTicket(fields, count, "no cell to write to");
    }
    return result;
  } catch (const std::exception& e) {
    KeepLostTicket(fields, count, e.what());
    throw;
  }
}

void CInstanceData::KeepLostTicket(const char** fields, int count, const char* cause) {
  const CString entry = LostTicketEntry(Settings, fields, count, TakenTime(), cause);
  if (!LogError(entry)) SayUnkeptTicket(Instance, entry, entry.Left(entry.GetLength() - 2));
}

int CInstanceData::WriteTicketRow(const char** fields, int count) {
  CString cell;
  if (!Settings.PrintDateTimeColumn.IsEmpty()) {
    cell.Format("%s%d", Settings.PrintDateTimeColumn.c_str(), PrintRow + 1);
    if (GetRange(cell) == nullptr) {
      CString line;
      line.Format("GetRange Error Cell [%s]\r\n", cell.c_str());
      LogError(line);
      return -1;
    }
    PutNow();
  }
  // Item i goes to item column i; no column exists beyond the twentieth.
  const int items = count < CCaptureSettings::kItemCount ? count : CCaptureSettings::kItemCount;
  for (int i = 0; i < items; ++i) {
    if (fields[i] == nullptr || fields[i][0] == '\0' || Settings.ItemColumns[i].IsEmpty()) continue;
    cell.Format("%s%d", Settings.ItemColumns[i].c_str(), PrintRow + 1);
    if (GetRange(cell) == nullptr) {
      CString line;
      line.Format("GetRange Error Cell [%s]\r\n", cell.c_str());
      LogError(line);
      return -1;
    }
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = fields[i];
    PutValue(text);
    WroteRows = true;
  }
  PrintRow += 1;
  Save();
  return 0;
}

void CInstanceData::Release() {
  // In an outage there is no workbook to close or keep: the office is ended
  // with the record.
  const bool workbook = !Outage.Ongoing();
  Outage.End(CurrentTime());
  if (!workbook) return;
  // The release runs while the program closes an indicator; an application that
  // is gone by then is logged, never thrown into the close.
  try {
    if (OpenedExisting) {
      VARIANT save;
      save.vt = VT_I2;
      save.iVal = 1;
      VARIANT missing = MissingArgument();
      Workbook.InvokeHelper(xl::Close, DISPATCH_METHOD, VT_EMPTY, nullptr,
                            VTS_VARIANT VTS_VARIANT VTS_VARIANT, &save, &missing, &missing);
    } else {
      KeepUnnamedWorkbook();
    }
    Range.ReleaseDispatch();
    Worksheet.ReleaseDispatch();
    if (OpenedExisting) App.InvokeHelper(xl::Quit, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
  } catch (const std::exception& e) {
    CString line;
    line.Format("Release Error [%s]\r\n", e.what());
    LogError(line);
    std::fprintf(stderr, "Tarvex: %s", line.c_str());
  }
}

// An added workbook is neither closed nor saved, and its application is not
// told to quit: shown on the display it stays there for the user (saved only
// should the program end first). Nobody can see a hidden one, and its office
// ends with the instance; a copy of it in the data folder keeps its rows.
void CInstanceData::KeepUnnamedWorkbook() {
  if (!WroteRows || Workbook.m_lpDispatch == nullptr) return;
  BOOL shown = FALSE;
  App.InvokeHelper(xl::Visible, DISPATCH_PROPERTYGET, VT_BOOL, &shown, VTS_NONE);
  if (!shown) {
    SaveUnnamedCopy(Instance, Workbook);
    return;
  }
  // A workbook the user has closed already is theirs no more to keep.
  if (!IsWindow(Window())) return;
  EndOfficesTheUserIsDoneWith();
  auto left = std::make_unique<LeftWorkbook>();
  left->instance = Instance;
  left->window = Window();
  left->app.AttachDispatch(App.DetachDispatch());
  left->workbook.AttachDispatch(Workbook.DetachDispatch());
  LeftToUser().push_back(std::move(left));
  AtProgramEnd(&SaveWhatTheUserLeft);
  AtEachProgramCheck(&EndOfficesTheUserIsDoneWith);
}

void CInstanceData::MaximizeMainWindow() {
  if (IsWindow(Window())) PostMessageA(Window(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

}  // namespace

CInstanceRecord* NewInstanceData() {
  return new CInstanceData;
}
