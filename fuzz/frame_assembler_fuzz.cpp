// Random framing fields, random bytes in random blocks, capture time-outs in
// between: nothing longer than 510 bytes is handed on, every hand-over ends in
// its NUL, and the receive index stays inside the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "indicator/tessmarkdoc.h"

namespace {

class CheckingAssembler : public CFrameAssembler {
 public:
  // The time-out and the direct call's take that follows it.
  void TimeOut() {
    const int n = TakeTimedOutCapture();
    if (n > 0 && !TakeFrame(WM_COMM_PRINT_FRAME, n)) std::abort();
    Check(n);
  }
  void CheckIndex() const {
    if (RecvIndex < 0 || RecvIndex >= kBufferSize) std::abort();
  }

 protected:
  void HandOverFrame(UINT msg, int length_plus_one) override {
    if (msg != WM_COMM_FRAME && msg != WM_COMM_PRINT_FRAME) std::abort();
    if (length_plus_one < 2) std::abort();
    // Taken at once, as by a user-interface thread that keeps up: every frame
    // handed over is the one its message finds.
    if (!TakeFrame(msg, length_plus_one)) std::abort();
    Check(length_plus_one);
  }
  void ArmCaptureTimeout(UINT period_ms) override {
    if (period_ms < 1) std::abort();
  }

 private:
  void Check(int length_plus_one) {
    if (length_plus_one == 0) return;
    if (length_plus_one - 1 > kMaxFrameLen) std::abort();
    if (FrameBuffer[length_plus_one - 1] != 0) std::abort();
  }
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool Empty() const { return p_ >= end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  int16_t Short() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
  // Up to kStringSize characters into dst; the stored count may lie.
  template <typename Len>
  void Chars(BYTE* dst, Len& len) {
    const int8_t n = static_cast<int8_t>(Byte());
    for (int i = 0; i < DevProfileBlock::kStringSize; ++i) dst[i] = Byte();
    len = static_cast<Len>(n);
  }
  const uint8_t* Take(size_t n, size_t& got) {
    got = static_cast<size_t>(end_ - p_) < n ? static_cast<size_t>(end_ - p_) : n;
    const uint8_t* at = p_;
    p_ += got;
    return at;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DevProfileBlock profile;
  in.Chars(profile.StartChars, profile.StartLen);
  in.Chars(profile.EndChars, profile.EndLen);
  profile.MinLen = in.Short();
  profile.MaxLen = in.Short();
  in.Chars(profile.PrintStart, profile.PrintStartLen);
  in.Chars(profile.PrintEnd, profile.PrintEndLen);
  profile.PrintTimeout = in.Short();

  CheckingAssembler a;
  while (!in.Empty()) {
    const uint8_t control = in.Byte();
    if (control == 0xFF) {
      a.TimeOut();
    } else {
      // Block sizes up to 1024, as the serial reader delivers them.
      const size_t want = (static_cast<size_t>(control) << 2) | (in.Byte() & 3);
      size_t got = 0;
      const uint8_t* block = in.Take(want, got);
      a.Assemble(profile, block, static_cast<int>(got));
    }
    a.CheckIndex();
    if (a.QueuedFrames() != 0) std::abort();
  }
  return 0;
}
