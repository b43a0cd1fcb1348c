// Ticket printing: a capture's item values as raw text lines for a line printer,
// or drawn as one block of text on a page.
#include <string>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "platform/core/system_error.h"
#include "platform/print/printer_dc.h"
#include "platform/print/winspool.h"

namespace {

constexpr const char* kDefaultPrinter = "[Default Printer]";
constexpr const char* kJobName = "Tarvex Data Capture";
// A raw line is sent once it has grown past this many characters.
constexpr int kRawLineLength = 60;
constexpr int kItems = DevProfileBlock::kItemCount;

// The printer the settings name; "[Default Printer]" is asked of the spooler
// (empty when there is none).
CString PrinterName(const CString& setting) {
  if (setting != kDefaultPrinter) return setting;
  DWORD size = 0;
  GetDefaultPrinterA(nullptr, &size);
  if (size == 0) return CString();
  std::vector<char> name(size);
  if (!GetDefaultPrinterA(name.data(), &size)) return CString();
  return CString(name.data());
}

// What one capture prints: its item values, each with the item's name before
// it when names are on.
struct Ticket {
  const char* const* values;
  const DevProfileBlock& block;
  bool names;

  bool Has(int item) const { return values[item] != nullptr; }
  CString Label(int item) const {
    CString text;
    if (names) {
      text.Format("%s:  %s", block.Items[item].Name.c_str(), values[item]);
    } else {
      text = values[item];
    }
    return text;
  }
};

// The code a failed call left; a call that failed without one still counts as failed.
DWORD FailureCode() {
  const DWORD code = GetLastError();
  return code != 0 ? code : ERROR_GEN_FAILURE;
}

// The ticket as one raw job of text lines. Returns 0 once the spooler has the
// whole job, else the code of the call that failed; a job that fails part way
// is cancelled, so no torn ticket prints.
DWORD PrintRawTicket(const CString& printer, const Ticket& ticket) {
  HANDLE handle = nullptr;
  if (!OpenPrinterA(printer, &handle, nullptr)) return FailureCode();
  std::string name = kJobName;
  DOC_INFO_1A info{name.data(), nullptr, nullptr};
  DWORD error = 0;
  auto send = [&](CString& pending) {
    DWORD written = 0;
    if (error == 0 &&
        !WritePrinter(handle, pending.c_str(), static_cast<DWORD>(pending.GetLength()), &written)) {
      error = FailureCode();
    }
    pending.Empty();
  };
  if (StartDocPrinterA(handle, 1, reinterpret_cast<BYTE*>(&info)) == 0) {
    error = FailureCode();
  } else {
    CString pending = "\r\n";
    for (int j = 0; j < kItems && error == 0; ++j) {
      if (ticket.Has(j)) {
        pending += ticket.Label(j);
        if (j < kItems - 1) pending += ", ";
      }
      if (pending.GetLength() > kRawLineLength) {
        pending += "\r\n";
        send(pending);
      }
    }
    pending += "\r\n\r\n";
    send(pending);
    if (error == 0 && !EndDocPrinter(handle)) error = FailureCode();
  }
  ClosePrinter(handle);
  return error;
}

// The ticket drawn on a page, one line per value. Returns 0 once the page has
// gone to the printer, else the code of the call that failed.
DWORD PrintPageTicket(const CString& printer, const Ticket& ticket) {
  HDC dc = CreateDCA(nullptr, printer, nullptr, nullptr);
  if (dc == nullptr) return FailureCode();
  HFONT font = CreatePointFontA(dc, 120, "Times New Roman");
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  DWORD error = 0;
  DOCINFOA doc{sizeof(DOCINFOA), kJobName, nullptr, nullptr, 0};
  if (StartDocA(dc, &doc) <= 0 || StartPage(dc) <= 0) {
    error = FailureCode();
  } else {
    CString text;
    for (int j = 0; j < kItems; ++j) {
      if (ticket.Has(j)) {
        text += ticket.Label(j);
        text += "\r\n";
      }
    }
    RECT rect{20, 0, 100, 100};
    DrawTextA(dc, text, text.GetLength(), &rect, DT_CALCRECT);
    DrawTextA(dc, text, text.GetLength(), &rect, 0);
    // A document left unended when its page fails is dropped with the context.
    if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) error = FailureCode();
  }
  if (previous != nullptr) SelectObject(dc, previous);
  if (font != nullptr) DeleteObject(font);
  DeleteDC(dc);
  return error;
}

}  // namespace

void CTessmarkDoc::PrintTicket(const char* const* values) {
  const CString printer = PrinterName(Settings.Printer);
  const Ticket ticket{values, ProfileBlock, Settings.ColumnNames != 0};
  const DWORD error =
      Settings.LinePrinter ? PrintRawTicket(printer, ticket) : PrintPageTicket(printer, ticket);
  if (error == 0) return;
  // A ticket that cannot be printed is said once, with the reason, and the
  // capture's handling goes on.
  CString line;
  line.Format("Could not print ticket on %s: %s\r\n",
              (printer.IsEmpty() ? Settings.Printer : printer).c_str(),
              SystemErrorText(error).c_str());
  if (CView* view = GetFirstView()) static_cast<CTessmarkView*>(view)->LogCtrl.AddLine(line, 1);
}
