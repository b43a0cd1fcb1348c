// The completed weight frames and print captures waiting for the user-interface
// thread, oldest first. Every posted WM_COMM_FRAME / WM_COMM_PRINT_FRAME stands
// for one entry; messages arrive in the order they were posted, so each one
// finds its own frame at the front. Fixed storage: nothing is allocated per frame.
//
// When the user-interface thread falls behind and every slot is taken:
// - a new weight frame is dropped (the indicator's next one supersedes it);
// - a new print capture takes the place of the oldest queued weight frame;
// - only when every slot holds a capture is the new capture dropped, and the
//   caller counts it so the loss reaches the user.
// The caller guards the queue with its own lock.
#pragma once

#include "platform/core/wintypes.h"

class FrameHandOverQueue {
 public:
  // One 255-byte TCP read holds at most 63 frames of the shortest length the
  // built-in profile accepts (4 bytes): a user-interface thread that keeps up
  // never sees a weight dropped. 64 slots of 512 bytes: 33 KB per document.
  static constexpr int kSlots = 64;
  static constexpr int kSlotSize = 512;
  // A frame and its NUL and the one byte more that a parser copies out.
  static constexpr int kMaxLength = kSlotSize - 2;

  enum class AddResult { Queued, QueuedInPlaceOfWeight, Dropped };

  FrameHandOverQueue();

  // Queues `length` bytes (cut to kMaxLength) with a NUL and a zero after them,
  // for the message `msg` that will carry `handed_on`.
  AddResult Add(UINT msg, int handed_on, const BYTE* bytes, int length);
  // Removes the entry of the last Add again, when no message could be posted for
  // it; false when it is no longer queued.
  bool WithdrawNewest();
  // Copies the entry that message (`msg`, `handed_on`) stands for, its bytes,
  // NUL and the zero after, into `out` (kSlotSize bytes) and removes it. A print
  // capture is never passed over: a capture at the front must be this message's
  // own. Weight frames ahead of the entry taken are dropped with it: their
  // messages were lost or their own frames evicted. False, removing nothing,
  // when the message has no entry.
  bool Take(UINT msg, int handed_on, BYTE* out);

  int Count() const { return count_; }
  int CountOf(UINT msg) const;

 private:
  struct Slot {
    UINT Msg = 0;
    int HandedOn = 0;
    int Length = 0;
    unsigned Serial = 0;
    BYTE Bytes[kSlotSize] = {};
  };

  void RemoveAt(int position);
  int OldestWeight() const;

  Slot slots_[kSlots];
  int order_[kSlots] = {};  // slot indexes, oldest first
  int count_ = 0;
  int free_[kSlots] = {};  // unused slot indexes
  int free_count_ = kSlots;
  unsigned next_serial_ = 1;
  unsigned last_serial_ = 0;
};
