// A growable array of plain values, indexed from 0, with set-at-grow.
#pragma once

#include <algorithm>
#include <memory>

#include "invalid_arg.h"

template <class TYPE>
class CArray {
 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;

  int GetSize() const { return size_; }
  // Room reserved so far; growing within it moves nothing.
  int GetAllocatedSize() const { return capacity_; }

  // Makes the array `size` long; new entries are value-initialised (NULL for pointers).
  void SetSize(int size) {
    if (size < 0) AfxThrowInvalidArgException();
    if (size > capacity_) Reserve(std::max(size, capacity_ + GrowStep()));
    for (int i = size_; i < size; ++i) data_[i] = TYPE();
    size_ = size;
  }
  // Stores `value` at `index`, first growing the array to index + 1 when it is
  // shorter; a negative index raises the invalid-argument exception.
  void SetAtGrow(int index, TYPE value) {
    if (index < 0) AfxThrowInvalidArgException();
    if (index >= size_) SetSize(index + 1);
    data_[index] = value;
  }
  // Checked access: an index outside the array raises the invalid-argument exception.
  TYPE& ElementAt(int index) {
    if (index < 0 || index >= size_) AfxThrowInvalidArgException();
    return data_[index];
  }
  TYPE GetAt(int index) const {
    if (index < 0 || index >= size_) AfxThrowInvalidArgException();
    return data_[index];
  }

 private:
  // One eighth of the current size, at least 4 and at most 1024 entries, so
  // growing one entry at a time does not move the array each time.
  int GrowStep() const { return std::clamp(size_ / 8, 4, 1024); }
  void Reserve(int capacity) {
    std::unique_ptr<TYPE[]> grown(new TYPE[capacity]());
    std::copy(data_.get(), data_.get() + size_, grown.get());
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<TYPE[]> data_;
  int size_ = 0;
  int capacity_ = 0;
};
