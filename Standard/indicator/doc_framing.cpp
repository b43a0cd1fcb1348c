// Cutting an indicator's byte stream into fixed weight frames and free-form
// print captures, by the framing characters of the compiled device profile.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "indicator/tessmarkdoc.h"

BYTE SocketReadBuffer[kSocketReadBufferSize];

namespace {

// A count of 0 or less means no characters; more than the field holds is cut to it.
int UsableCount(int count) {
  if (count <= 0) return 0;
  return count < DevProfileBlock::kStringSize ? count : DevProfileBlock::kStringSize;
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
    bool report_overlong = false;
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
            if (profile.MinLen <= length && length <= profile.MaxLen) {
              hand_over_len = CloseInto(WM_COMM_FRAME, length);
              if (hand_over_len > 0) hand_over = WM_COMM_FRAME;
            }
          } else if (length >= kMaxFrameLen) {
            // Too long to hand on: drop it and look for the next start.
            FrameState = Hunting;
          }
        } else if (IsOneOf(b, profile.PrintEnd, print_end_len)) {
          FrameState = Hunting;
          hand_over_len = CloseInto(WM_COMM_PRINT_FRAME, length);
          if (hand_over_len > 0) hand_over = WM_COMM_PRINT_FRAME;
        } else if (length >= kMaxFrameLen) {
          // A dropped capture never reaches the parser that would mark the
          // document idle again, so the weight requests would stop for good.
          FrameState = Hunting;
          CaptureIdle = 1;
          ++overlong_captures_;
          if (!overlong_reported_ &&
              std::chrono::steady_clock::now() - overlong_taken_ >= OverlongReportInterval) {
            overlong_reported_ = report_overlong = true;
          }
        }
      }
    }
    if (arm_timeout) ArmCaptureTimeout(static_cast<UINT>(profile.PrintTimeout));
    if (report_overlong && !ReportOverlongCaptures()) {
      CriticalSectionLock lock(FrameLock);
      overlong_reported_ = false;
    }
    if (hand_over != 0) HandOverFrame(hand_over, hand_over_len);
  }
}

int CFrameAssembler::TakeTimedOutCapture() {
  CriticalSectionLock lock(FrameLock);
  if (FrameState != CollectingCapture) return 0;
  FrameState = Hunting;
  RecvBuffer[RecvIndex] = 0;
  // Straight to the parser's buffer, not through the queue: the direct call
  // that follows takes it, whatever frames still wait for their messages.
  PutDirectCapture(RecvBuffer, RecvIndex, RecvIndex + 1);
  return RecvIndex + 1;
}

int CFrameAssembler::CloseInto(UINT msg, int length) {
  RecvBuffer[length] = 0;
  return QueueLocked(msg, RecvBuffer, length);
}

int CFrameAssembler::QueueFrame(UINT msg, const BYTE* bytes, int length) {
  CriticalSectionLock lock(FrameLock);
  return QueueLocked(msg, bytes, length);
}

int CFrameAssembler::QueueLocked(UINT msg, const BYTE* bytes, int length) {
  length = std::clamp(length, 0, kMaxFrameLen);
  if (hand_over_.Add(msg, length + 1, bytes, length) == FrameHandOverQueue::AddResult::Dropped) {
    if (msg == WM_COMM_PRINT_FRAME) ++dropped_captures_;
    return 0;
  }
  return length + 1;
}

void CFrameAssembler::WithdrawHandOver() {
  CriticalSectionLock lock(FrameLock);
  hand_over_.WithdrawNewest();
}

BOOL CFrameAssembler::TakeFrame(UINT msg, int handed_on, int* dropped_captures) {
  CriticalSectionLock lock(FrameLock);
  if (dropped_captures) *dropped_captures = std::exchange(dropped_captures_, 0);
  if (direct_waiting_) {
    // A direct capture is taken by the call made right after it was put there;
    // anything else finds it stale.
    const bool mine = msg == WM_COMM_PRINT_FRAME && handed_on == direct_handed_on_;
    direct_waiting_ = false;
    if (mine) return TRUE;
  }
  return hand_over_.Take(msg, handed_on, FrameBuffer) ? TRUE : FALSE;
}

void CFrameAssembler::PutDirectCapture(const BYTE* bytes, int length, int handed_on) {
  length = std::clamp(length, 0, kBufferSize - 1);
  CriticalSectionLock lock(FrameLock);
  if (length > 0 && bytes != FrameBuffer) std::memmove(FrameBuffer, bytes, length);
  FrameBuffer[length] = 0;
  if (length + 1 < kBufferSize) FrameBuffer[length + 1] = 0;
  direct_waiting_ = true;
  direct_handed_on_ = handed_on;
}

int CFrameAssembler::TakeDroppedCaptures() {
  CriticalSectionLock lock(FrameLock);
  return std::exchange(dropped_captures_, 0);
}

int CFrameAssembler::TakeOverlongCaptures() {
  CriticalSectionLock lock(FrameLock);
  overlong_reported_ = false;
  overlong_taken_ = std::chrono::steady_clock::now();
  return std::exchange(overlong_captures_, 0);
}

int CFrameAssembler::QueuedFrames(UINT msg) {
  CriticalSectionLock lock(FrameLock);
  return msg == 0 ? hand_over_.Count() : hand_over_.CountOf(msg);
}
