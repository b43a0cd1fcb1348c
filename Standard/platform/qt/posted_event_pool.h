// Storage for the events that carry posted messages. The reader threads post
// one message a frame; Qt deletes each event once it is delivered. Blocks come
// from fixed storage so that posting allocates nothing; only when every block
// waits undelivered (the user-interface thread held up) does a block come from
// the heap. Each block remembers where it came from, so the event's own delete
// returns it there from any thread.
#pragma once

#include <cstddef>
#include <mutex>

class PostedEventPool {
 public:
  // Room for an event of this many bytes.
  static constexpr std::size_t kEventSize = 112;
  // Messages that may wait undelivered before blocks come from the heap.
  static constexpr int kBlocks = 256;

  PostedEventPool();
  PostedEventPool(const PostedEventPool&) = delete;
  PostedEventPool& operator=(const PostedEventPool&) = delete;

  // Memory for an event of `size` bytes; throws std::bad_alloc as operator new does.
  void* Take(std::size_t size);
  // Returns what Take gave, to its pool or to the heap.
  static void Give(void* memory) noexcept;

  // Blocks not taken, for the tests.
  int FreeBlocks();

 private:
  struct alignas(std::max_align_t) Header {
    PostedEventPool* pool;  // null for a block from the heap
  };
  struct alignas(std::max_align_t) Block {
    Header header;
    unsigned char bytes[kEventSize];
  };

  void Return(Block* block) noexcept;

  std::mutex lock_;
  Block blocks_[kBlocks];
  Block* free_[kBlocks];
  int free_count_ = 0;
};
