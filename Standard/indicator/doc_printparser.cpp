// A print capture: its item values are cut out, logged, checked against the
// check value it carries, answered, printed and handed to the output plug-in.
#include <algorithm>
#include <cstring>
#include <exception>

#include "app/logger.h"
#include "app/tessmarkview.h"
#include "indicator/capdll.h"
#include "indicator/printparser_passes.h"
#include "indicator/termsocket.h"
#include "indicator/tessmarkdoc.h"

namespace {

// A failed pass keeps what it found; the parse goes on with the next one.
template <typename Pass>
void RunPass(Pass pass, const char* failure_text) {
  try {
    pass();
  } catch (const std::exception&) {
    LogMessage(failure_text);
  }
}

int ResponseLength(SHORT len) {
  return std::clamp<int>(len, 0, DevProfileBlock::kStringSize);
}

// The good or bad response goes back the way the capture came: over the
// connected socket or the serial port; a watched file gets none.
void SendPrintResponse(CTessmarkDoc& doc, bool good) {
  const DevProfileBlock& profile = doc.ProfileBlock;
  const BYTE* bytes = good ? profile.GoodResponse : profile.BadResponse;
  const int count = ResponseLength(good ? profile.GoodLen : profile.BadLen);
  if (doc.ConnType == CTessmarkDoc::ConnTcp) {
    if (doc.Socket == nullptr || !doc.Connected) return;
    LogMessage(good ? "Socket sending PrtCapResponseGood" : "Socket sending PrtCapResponseBad.");
    if (count > 0) doc.Socket->Send(bytes, count, 0);
  } else if (doc.ConnType == CTessmarkDoc::ConnSerial) {
    LogMessage(good ? "Serial sending PrtCapResponseGood" : "Serial sending PrintCapResponseBad.");
    if (count > 0) doc.WritePort(bytes, count);
  }
}

}  // namespace

void CTessmarkDoc::CommReceivePrt(int length) {
  if (!TakeHandedFrame(WM_COMM_PRINT_FRAME, length)) {
    // The capture it stood for is gone; the document must not stay busy for it.
    CaptureIdle = 1;
    return;
  }
  // A capture longer than the work area allows is cut; the copy takes the byte after it too.
  const int L = std::clamp(length, 0, kPrintWorkSize - 1);
  BYTE work[kPrintWorkSize] = {};
  {
    CriticalSectionLock lock(FrameLock);
    std::memcpy(work, FrameBuffer, static_cast<size_t>(L) + 1);
  }

  PrintCaptureValues values;
  RunPass([&] { PrintCaptureLinePass(work, L, ProfileBlock, values); },
          "Exception thrown in CommReceivePrt while looking for delimiters.");
  RunPass([&] { PrintCaptureTagPass(work, L, ProfileBlock, values); },
          "Exception thrown in CommReceivePrt while parsing item position and length fields");
  PrintCaptureReceivedCheck(ProfileBlock, values);

  // Only an indicator view has a log window.
  CTessmarkView* view = dynamic_cast<CTessmarkView*>(GetFirstView());
  const CString text = values.LogText(ProfileBlock);
  LogMessage(text);
  if (view) view->LogCtrl.AddLine(text + "\r\n", 0);
  LogMessage("Info displayed in Tarvex scale window.");

  // A profile without a good response has no check at all.
  const bool checked = ProfileBlock.GoodLen != 0;
  const bool good = values.CheckByte == values.ReceivedCheck;
  if (checked) {
    if (view) {
      CString line;
      line.Format("Check [%s] [%02X] Received [%02X]\r\n", values.CheckText.c_str(),
                  values.CheckByte, values.ReceivedCheck);
      view->LogCtrl.AddLine(line, 1);
    }
    SendPrintResponse(*this, good);
  }

  const char* pointers[DevProfileBlock::kItemCount];
  values.Pointers(pointers);
  if (Settings.PrintOn) PrintTicket(pointers);

  if (Settings.OutputFlags & CIndSettings::OutputPrinter) {
    if (checked && !good) {
      LogMessage("Mismatched CRC, data will not be commited.");
    } else if (CCapDll* binding = CapDll) {
      bool refused = false;
      try {
        refused = binding->WritePrt(pointers, DevProfileBlock::kItemCount) != FALSE;
      } catch (...) {
        // What the plug-in throws ends this parse in the message loop; the
        // document must not stay busy for the capture.
        CaptureIdle = 1;
        throw;
      }
      // The plug-in's message box may have run the restart of a ticket that
      // waited meanwhile, or the day's restart: then the binding is no longer
      // this document's, and nothing more is asked for.
      if (refused) RestartAfterRefusedTicket(binding);
    }
  }

  CaptureIdle = 1;
}
