// The fixed queue between the frame assembler and the parsers.
#include "indicator/frame_handover_queue.h"

#include <algorithm>
#include <cstring>

#include "app/tessmarkview_ids.h"

namespace {

bool IsCapture(UINT msg) {
  return msg == WM_COMM_PRINT_FRAME;
}

}  // namespace

FrameHandOverQueue::FrameHandOverQueue() {
  for (int i = 0; i < kSlots; ++i) free_[i] = kSlots - 1 - i;
}

FrameHandOverQueue::AddResult FrameHandOverQueue::Add(UINT msg, int handed_on, const BYTE* bytes,
                                                      int length) {
  AddResult result = AddResult::Queued;
  if (free_count_ == 0) {
    const int weight = IsCapture(msg) ? OldestWeight() : -1;
    if (weight < 0) return AddResult::Dropped;
    RemoveAt(weight);
    result = AddResult::QueuedInPlaceOfWeight;
  }
  const int index = free_[--free_count_];
  Slot& slot = slots_[index];
  length = std::clamp(length, 0, kMaxLength);
  slot.Msg = msg;
  slot.HandedOn = handed_on;
  slot.Length = length;
  slot.Serial = last_serial_ = next_serial_++;
  if (length > 0) std::memcpy(slot.Bytes, bytes, static_cast<size_t>(length));
  slot.Bytes[length] = 0;
  slot.Bytes[length + 1] = 0;
  order_[count_++] = index;
  return result;
}

bool FrameHandOverQueue::WithdrawNewest() {
  if (count_ == 0 || slots_[order_[count_ - 1]].Serial != last_serial_) return false;
  RemoveAt(count_ - 1);
  return true;
}

bool FrameHandOverQueue::Take(UINT msg, int handed_on, BYTE* out) {
  for (int position = 0; position < count_; ++position) {
    const Slot& slot = slots_[order_[position]];
    if (slot.Msg == msg && slot.HandedOn == handed_on) {
      std::memcpy(out, slot.Bytes, static_cast<size_t>(slot.Length) + 2);
      // Only weight frames lie ahead of it (a capture stops the search below).
      for (int k = position; k >= 0; --k) RemoveAt(k);
      return true;
    }
    if (IsCapture(slot.Msg)) return false;
  }
  return false;
}

int FrameHandOverQueue::CountOf(UINT msg) const {
  int n = 0;
  for (int position = 0; position < count_; ++position) {
    if (slots_[order_[position]].Msg == msg) ++n;
  }
  return n;
}

void FrameHandOverQueue::RemoveAt(int position) {
  free_[free_count_++] = order_[position];
  std::copy(order_ + position + 1, order_ + count_, order_ + position);
  --count_;
}

int FrameHandOverQueue::OldestWeight() const {
  for (int position = 0; position < count_; ++position) {
    if (!IsCapture(slots_[order_[position]].Msg)) return position;
  }
  return -1;
}
