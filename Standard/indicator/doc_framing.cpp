// Cutting an indicator's byte stream into fixed weight frames and free-form
// print captures, by the framing characters of the compiled device profile.
#include <cstring>
#include <stdexcept>

#include "indicator/tessmarkdoc.h"

BYTE SocketReadBuffer[SocketReadBufferSize];

namespace {

// A count of 0 or less means no characters; more than the field holds is cut to it.
int UsableCount(int count) {
  if (count <= 0) return 0;
  return count < DevProfileBlock::StringSize ? count : DevProfileBlock::StringSize;
}

bool IsOneOf(BYTE b, const BYTE* set, int count) {
  for (int i = 0; i < count; ++i) {
    if (set[i] == b) return true;
  }
  return false;
}

}  // namespace

CFrameAssembler::CFrameAssembler() {
  if (!InitializeCriticalSectionAndSpinCount(&FrameLock, 0)) {
    throw std::runtime_error("cannot create the frame lock");
  }
}

CFrameAssembler::~CFrameAssembler() {
  DeleteCriticalSection(&FrameLock);
}

void CFrameAssembler::Assemble(const DevProfileBlock& profile, const BYTE* bytes, int count) {
  if (count < 1 || bytes == nullptr) return;
  const int start_len = UsableCount(profile.StartLen);
  const int end_len = UsableCount(profile.EndLen);
  const int print_start_len = UsableCount(profile.PrintStartLen);
  const int print_end_len = UsableCount(profile.PrintEndLen);

  int i = 0;
  while (i < count) {
    // The lock is held across the steps but not while handing over: the
    // receiving side takes it to copy out, and posting must never wait on it.
    UINT hand_over = 0;
    int hand_over_len = 0;
    bool arm_timeout = false;
    {
      CriticalSectionLock lock(FrameLock);
      for (; i < count && hand_over == 0; ++i) {
        const BYTE b = bytes[i];
        if (FrameState == Hunting) {
          if (IsOneOf(b, profile.StartChars, start_len)) {
            FrameState = CollectingFrame;
            RecvIndex = 0;
          } else if (IsOneOf(b, profile.PrintStart, print_start_len)) {
            CaptureIdle = 0;
            FrameState = CollectingCapture;
            RecvIndex = 0;
            arm_timeout = arm_timeout || profile.PrintTimeout >= 1;
          } else {
            continue;
          }
        }
        RecvBuffer[RecvIndex++] = b;
        const int length = RecvIndex;
        if (FrameState == CollectingFrame) {
          if (IsOneOf(b, profile.EndChars, end_len)) {
            FrameState = Hunting;
            // A capture handed over but not yet parsed still lies in
            // FrameBuffer: a weight frame now would replace the ticket the
            // print parser is about to read, so it gives way (the indicator
            // sends the next one shortly).
            if (profile.MinLen <= length && length <= profile.MaxLen && CaptureIdle != 0) {
              hand_over = WM_COMM_FRAME;
              hand_over_len = CloseInto(length);
            }
          } else if (length >= MaxFrameLen) {
            // Too long to hand on: drop it and look for the next start.
            FrameState = Hunting;
          }
        } else if (IsOneOf(b, profile.PrintEnd, print_end_len)) {
          FrameState = Hunting;
          hand_over = WM_COMM_PRINT_FRAME;
          hand_over_len = CloseInto(length);
        } else if (length >= MaxFrameLen) {
          // A dropped capture never reaches the parser that would mark the
          // document idle again, so the weight requests would stop for good.
          FrameState = Hunting;
          CaptureIdle = 1;
        }
      }
    }
    if (arm_timeout) ArmCaptureTimeout(static_cast<UINT>(profile.PrintTimeout));
    if (hand_over != 0) HandOverFrame(hand_over, hand_over_len);
  }
}

int CFrameAssembler::TakeTimedOutCapture() {
  CriticalSectionLock lock(FrameLock);
  if (FrameState != CollectingCapture) return 0;
  FrameState = Hunting;
  return CloseInto(RecvIndex);
}

int CFrameAssembler::CloseInto(int length) {
  RecvBuffer[length] = 0;
  std::memcpy(FrameBuffer, RecvBuffer, length + 1);
  return length + 1;
}
