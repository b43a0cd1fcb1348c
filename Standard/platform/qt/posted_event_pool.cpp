// The fixed blocks behind posted messages.
#include "posted_event_pool.h"

#include <new>

PostedEventPool::PostedEventPool() {
  for (Block& block : blocks_) {
    block.header.pool = this;
    free_[free_count_++] = &block;
  }
}

void* PostedEventPool::Take(std::size_t size) {
  if (size <= kEventSize) {
    std::lock_guard lock(lock_);
    if (free_count_ > 0) return free_[--free_count_]->bytes;
  }
  auto* header = static_cast<Header*>(::operator new(sizeof(Header) + size));
  header->pool = nullptr;
  return header + 1;
}

void PostedEventPool::Give(void* memory) noexcept {
  if (!memory) return;
  auto* header = static_cast<Header*>(memory) - 1;
  if (PostedEventPool* pool = header->pool) {
    pool->Return(reinterpret_cast<Block*>(header));
  } else {
    ::operator delete(header);
  }
}

int PostedEventPool::FreeBlocks() {
  std::lock_guard lock(lock_);
  return free_count_;
}

void PostedEventPool::Return(Block* block) noexcept {
  std::lock_guard lock(lock_);
  free_[free_count_++] = block;
}
