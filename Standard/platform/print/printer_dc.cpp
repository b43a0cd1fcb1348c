#include "printer_dc.h"

#include <atomic>
#include <string>
#include <utility>

#include "../core/system_error.h"

struct GdiFont {
  int point_tenths = 0;
  std::string face;
  bool stock = false;  // the device's own font: never deleted
};

struct PrinterDC {
  std::unique_ptr<PrintDevice> device;
  GdiFont own_font{0, "", true};
  GdiFont* selected = &own_font;
};

namespace {

std::atomic<PrintDeviceFactory*> factory{nullptr};

}  // namespace

PrintDeviceFactory* SetPrintDeviceFactory(PrintDeviceFactory* f) {
  return factory.exchange(f);
}

HDC CreateDCA(const char*, const char* device, const char*, const void*) {
  PrintDeviceFactory* f = factory.load();
  if (f == nullptr || device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = f->Create(device);
  if (!surface) return nullptr;
  auto* dc = new PrinterDC;
  dc->device = std::move(surface);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  delete dc;
  return TRUE;
}

HFONT CreatePointFontA(HDC dc, int point_tenths, const char* face) {
  if (dc == nullptr || point_tenths <= 0) return nullptr;
  return new GdiFont{point_tenths, face ? face : "", false};
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ font) {
  if (dc == nullptr || font == nullptr) return nullptr;
  const char* face = font->stock ? nullptr : font->face.c_str();
  if (!dc->device->SelectPointFont(font->point_tenths, face)) return nullptr;
  return std::exchange(dc->selected, font);
}

BOOL DeleteObject(HGDIOBJ font) {
  if (font == nullptr || font->stock) return FALSE;
  delete font;
  return TRUE;
}

int StartDocA(HDC dc, const DOCINFOA* info) {
  if (dc == nullptr || info == nullptr) return -1;
  return dc->device->StartDoc(info->lpszDocName ? info->lpszDocName : "") ? 1 : -1;
}

int StartPage(HDC dc) {
  return dc && dc->device->StartPage() ? 1 : -1;
}

int EndPage(HDC dc) {
  return dc && dc->device->EndPage() ? 1 : -1;
}

int EndDoc(HDC dc) {
  return dc && dc->device->EndDoc() ? 1 : -1;
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
  return dc->device->DrawText(text, count, rect, format);
}
