#include "print_device_qt.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <string>

#include "../print/printer_dc.h"
#include "../print/winspool.h"

namespace {

// Turns "\r\n" (and a lone CR or LF) into Qt's line breaks.
QString LinesOf(const char* text, int count) {
  const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  QString lines = QString::fromLatin1(text, n);
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return lines;
}

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

class QtPrintDevice : public PrintDevice {
 public:
  explicit QtPrintDevice(std::string printer)
      : printer_name_(std::move(printer)), printer_(QPrinter::HighResolution) {}

  bool Prepare() {
    if (!pdf_.open()) {
      SetLastError(ErrorFromErrno(EIO));
      return false;
    }
    pdf_.close();
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(pdf_.fileName());
    return true;
  }

  bool SelectPointFont(int point_tenths, const char* face) override {
    if (face == nullptr) {
      font_ = QFont();
    } else {
      font_ = QFont(QString::fromLatin1(face));
      font_.setPointSizeF(point_tenths / 10.0);
    }
    if (painter_.isActive()) painter_.setFont(font_);
    return true;
  }

  bool StartDoc(const char* doc_name) override {
    doc_name_ = doc_name;
    printer_.setDocName(QString::fromLatin1(doc_name));
    if (!painter_.begin(&printer_)) {
      // The page file could not be started (a full or unwritable temp folder).
      SetLastError(ErrorFromErrno(EIO));
      return false;
    }
    painter_.setFont(font_);
    pages_ = 0;
    return true;
  }

  bool StartPage() override {
    if (!painter_.isActive()) return Fail(ERROR_INVALID_HANDLE);
    if (pages_++ > 0 && !printer_.newPage()) return Fail(ErrorFromErrno(EIO));
    return true;
  }

  bool EndPage() override { return painter_.isActive() || Fail(ERROR_INVALID_HANDLE); }

  bool EndDoc() override {
    if (!painter_.isActive()) return Fail(ERROR_INVALID_HANDLE);
    // The page file could not be finished or read back (a full temp folder).
    if (!painter_.end()) return Fail(ErrorFromErrno(EIO));
    QFile file(pdf_.fileName());
    if (!file.open(QIODevice::ReadOnly)) return Fail(ErrorFromErrno(EIO));
    const QByteArray document = file.readAll();
    return Spool(document);
  }

  int DrawText(const char* text, int count, RECT* rect, UINT format) override {
    if (!painter_.isActive()) return 0;
    const QString lines = LinesOf(text, count);
    const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    if (format & DT_CALCRECT) {
      const QRect fit = painter_.boundingRect(area, flags, lines);
      rect->right = rect->left + fit.width();
      rect->bottom = rect->top + fit.height();
      return fit.height();
    }
    QRect drawn;
    painter_.drawText(area, flags, lines, &drawn);
    return drawn.height();
  }

 private:
  bool Spool(const QByteArray& document) {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printer_name_.c_str(), &printer, nullptr)) return false;
    std::string name = doc_name_;
    std::string type = "application/pdf";
    DOC_INFO_1A info{name.data(), nullptr, type.data()};
    bool ok = StartDocPrinterA(printer, 1, reinterpret_cast<BYTE*>(&info)) != 0;
    DWORD written = 0;
    ok = ok &&
         WritePrinter(printer, document.constData(), static_cast<DWORD>(document.size()), &written);
    ok = ok && EndDocPrinter(printer);
    // The failed call's code is what the caller reads, not the closing's.
    const DWORD error = ok ? 0 : GetLastError();
    ClosePrinter(printer);
    return ok || Fail(error);
  }

  std::string printer_name_;
  std::string doc_name_;
  QTemporaryFile pdf_;
  QPrinter printer_;
  QPainter painter_;
  QFont font_;
  int pages_ = 0;
};

class QtPrintDeviceFactory : public PrintDeviceFactory {
 public:
  std::unique_ptr<PrintDevice> Create(const char* printer) override {
    // A context only for a printer that is there, as the spooler knows it.
    HANDLE handle = nullptr;
    if (!OpenPrinterA(printer, &handle, nullptr)) return nullptr;
    ClosePrinter(handle);
    auto device = std::make_unique<QtPrintDevice>(printer);
    if (!device->Prepare()) return nullptr;
    return device;
  }
};

}  // namespace

void InstallQtPrintDevices() {
  static QtPrintDeviceFactory factory;
  SetPrintDeviceFactory(&factory);
}
