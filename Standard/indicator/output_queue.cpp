#include "indicator/output_queue.h"

#include <algorithm>

OutputQueue::Write* OutputQueue::Place() {
  // The ring is made the first time anything waits: most bindings never need it.
  if (!ring_) ring_ = std::make_unique<std::array<Write, kPlaces>>();
  return &(*ring_)[static_cast<size_t>((head_ + size_) % kPlaces)];
}

bool OutputQueue::PushTicket(const char* const* fields, int count, std::time_t taken) {
  if (size_ >= kPlaces) return false;
  Write& w = *Place();
  w.kind = Kind::Ticket;
  w.taken = taken;
  w.count = std::clamp(count, 0, kFields);
  for (int i = 0; i < w.count; ++i) {
    const char* field = fields ? fields[i] : nullptr;
    w.present[static_cast<size_t>(i)] = field != nullptr;
    w.fields[static_cast<size_t>(i)].assign(field ? field : "");
  }
  ++size_;
  return true;
}

bool OutputQueue::PushWeight(Kind kind, const double* values, int count, int extra,
                             std::time_t taken) {
  if (size_ >= kPlaces || weights_ >= kWeightPlaces) return false;
  Write& w = *Place();
  w.kind = kind;
  w.taken = taken;
  w.value_count = std::clamp(count, 0, kWeightValues);
  for (int i = 0; i < w.value_count; ++i) w.values[i] = values ? values[i] : 0.0;
  w.extra = extra;
  ++size_;
  ++weights_;
  return true;
}

OutputQueue::Write& OutputQueue::Front() {
  return (*ring_)[static_cast<size_t>(head_)];
}

void OutputQueue::Pop() {
  if (size_ == 0) return;
  if (Front().kind != Kind::Ticket) --weights_;
  head_ = (head_ + 1) % kPlaces;
  --size_;
}
