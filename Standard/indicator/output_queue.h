// The writes that wait for an output plug-in while one of its calls is still
// running (its message box's loop delivered them). A fixed ring whose entries
// keep their text storage, so waiting costs no allocation once warmed up.
#pragma once

#include <array>
#include <ctime>
#include <memory>
#include <string>

#include "settings/devprofile.h"

class OutputQueue {
 public:
  // Most writes that wait at once; weights may fill only kWeightPlaces of them,
  // so a stream of timed weights never keeps a ticket out.
  static constexpr int kPlaces = 64;
  static constexpr int kWeightPlaces = 48;
  // Fields of a ticket kept: the items the print parser hands.
  static constexpr int kFields = DevProfileBlock::kItemCount;
  // Values of a weight kept: the weight and its platforms' weights.
  static constexpr int kWeightValues = 1 + DevProfileBlock::kPlatformCount;

  enum class Kind { Ticket, Stable, Timed };

  struct Write {
    Kind kind = Kind::Ticket;
    // A ticket's fields: the text, and whether the item had a value at all
    // (the plug-in gets NULL for one without).
    std::array<std::string, kFields> fields;
    std::array<bool, kFields> present{};
    int count = 0;
    double values[kWeightValues] = {};
    int value_count = 0;
    int extra = 0;
    // When the ticket or weight was taken: the time its output shows.
    std::time_t taken = 0;
  };

  // FALSE when the write finds no place (the queue is full for its kind).
  bool PushTicket(const char* const* fields, int count, std::time_t taken);
  bool PushWeight(Kind kind, const double* values, int count, int extra, std::time_t taken);

  bool Empty() const { return size_ == 0; }
  int Size() const { return size_; }
  // The oldest write; valid until the next Pop. Only when not empty.
  Write& Front();
  void Pop();

 private:
  Write* Place();

  std::unique_ptr<std::array<Write, kPlaces>> ring_;
  int head_ = 0;
  int size_ = 0;
  int weights_ = 0;
};
