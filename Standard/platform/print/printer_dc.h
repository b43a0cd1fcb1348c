// Drawing on a printer: a device context for a named printer, a point font for
// it, a document of pages and text drawn into a rectangle, in the printer's
// device units. The toolkit that can draw pages installs the device factory;
// without one no printer context can be made.
#pragma once

#include <memory>

#include "../core/wintypes.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct DOCINFOA {
  int cbSize;
  const char* lpszDocName;
  const char* lpszOutput;
  const char* lpszDatatype;
  DWORD fwType;
};

// Measures the text: right and bottom of the rectangle are set to fit it, nothing is drawn.
constexpr UINT DT_CALCRECT = 0x00000400;

// One printer's drawing surface, as the toolkit provides it. A step that
// fails returns false and leaves its code for GetLastError.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  // The font for the text drawn after it; a null face returns to the device's own font.
  virtual bool SelectPointFont(int point_tenths, const char* face) = 0;
  virtual bool StartDoc(const char* doc_name) = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  // Ends the document and hands it to the printer.
  virtual bool EndDoc() = 0;
  // Text left and top aligned in `rect`, "\r\n" ending each line; with
  // DT_CALCRECT only measured. Returns the text's height, 0 on failure.
  virtual int DrawText(const char* text, int count, RECT* rect, UINT format) = 0;
};

class PrintDeviceFactory {
 public:
  virtual ~PrintDeviceFactory() = default;
  // A device for `printer`, or null when it cannot print there (the code for
  // GetLastError set).
  virtual std::unique_ptr<PrintDevice> Create(const char* printer) = 0;
};

// Returns the previous factory.
PrintDeviceFactory* SetPrintDeviceFactory(PrintDeviceFactory* factory);

struct PrinterDC;
using HDC = PrinterDC*;
struct GdiFont;
using HFONT = GdiFont*;
using HGDIOBJ = GdiFont*;

// Only printers: `driver`, `output` and `init` are ignored. NULL on failure.
HDC CreateDCA(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC dc);
// A font of `point_tenths` tenths of a point for drawing on `dc`.
HFONT CreatePointFontA(HDC dc, int point_tenths, const char* face);
// Selects `font`; returns the font selected before (the device's own font when none was).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ font);
BOOL DeleteObject(HGDIOBJ font);
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);
