// Ticket printing: a capture's item values as raw text lines for a line printer,
// or drawn as one block of text on a page.
#include <string>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "platform/print/printer_dc.h"
#include "platform/print/winspool.h"

namespace {

constexpr const char* kDefaultPrinter = "[Default Printer]";
constexpr const char* kJobName = "Tarvex Data Capture";
// A raw line is sent once it has grown past this many characters.
constexpr int kRawLineLength = 60;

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

}  // namespace

void CTessmarkDoc::PrintTicket(const char* const* values) {
  const CString printer = PrinterName(Settings.Printer);
  auto label = [&](int item) {
    CString text;
    if (Settings.ColumnNames) {
      text.Format("%s:  %s", ProfileBlock.Items[item].Name.c_str(), values[item]);
    } else {
      text = values[item];
    }
    return text;
  };
  // A ticket that cannot be printed is said once, with the reason, and the
  // capture's handling goes on.
  auto report = [&](DWORD error) {
    CString line;
    line.Format("Could not print ticket on %s: %s\r\n",
                (printer.IsEmpty() ? Settings.Printer : printer).c_str(),
                SystemErrorText(error).c_str());
    if (CView* view = GetFirstView()) static_cast<CTessmarkView*>(view)->LogCtrl.AddLine(line, 1);
  };

  if (Settings.LinePrinter) {
    HANDLE handle = nullptr;
    if (!OpenPrinterA(printer, &handle, nullptr)) {
      report(GetLastError());
      return;
    }
    std::string name = kJobName;
    DOC_INFO_1A info{name.data(), nullptr, nullptr};
    if (StartDocPrinterA(handle, 1, reinterpret_cast<BYTE*>(&info)) == 0) {
      const DWORD error = GetLastError();
      ClosePrinter(handle);
      report(error);
      return;
    }
    CString pending = "\r\n";
    DWORD written = 0;
    for (int j = 0; j < DevProfileBlock::kItemCount; ++j) {
      if (values[j] != nullptr) {
        pending += label(j);
        if (j < DevProfileBlock::kItemCount - 1) pending += ", ";
      }
      if (pending.GetLength() > kRawLineLength) {
        pending += "\r\n";
        WritePrinter(handle, pending.c_str(), static_cast<DWORD>(pending.GetLength()), &written);
        pending.Empty();
      }
    }
    pending += "\r\n\r\n";
    WritePrinter(handle, pending.c_str(), static_cast<DWORD>(pending.GetLength()), &written);
    EndDocPrinter(handle);
    ClosePrinter(handle);
    return;
  }

  HDC dc = CreateDCA(nullptr, printer, nullptr, nullptr);
  if (dc == nullptr) {
    report(GetLastError());
    return;
  }
  HFONT font = CreatePointFontA(dc, 120, "Times New Roman");
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  DOCINFOA doc{sizeof(DOCINFOA), kJobName, nullptr, nullptr, 0};
  if (StartDocA(dc, &doc) <= 0) {
    report(GetLastError());
  } else {
    StartPage(dc);
    CString text;
    for (int j = 0; j < DevProfileBlock::kItemCount; ++j) {
      if (values[j] != nullptr) {
        text += label(j);
        text += "\r\n";
      }
    }
    RECT rect{20, 0, 100, 100};
    DrawTextA(dc, text, text.GetLength(), &rect, DT_CALCRECT);
    DrawTextA(dc, text, text.GetLength(), &rect, 0);
    EndPage(dc);
    EndDoc(dc);
  }
  if (previous != nullptr) SelectObject(dc, previous);
  if (font != nullptr) DeleteObject(font);
  DeleteDC(dc);
}
