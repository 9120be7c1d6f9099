// Ascending start positions of consecutive partitions (lines, pieces), the
// first always at 0, with one more entry for the end of the last. Text
// inserted or erased inside a partition moves the starts of every later one;
// that move is kept as a pending step over the starts beyond one partition,
// and applied only as far as lookups and the next edits need, so that edits
// near each other cost little however many partitions follow.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "text/SplitVector.h"

namespace corvuna::text {

class Partitioning {
 public:
  using Position = std::int64_t;

  Partitioning() { Clear(); }

  // One partition spanning [0, 0).
  void Clear() {
    starts_.Clear();
    starts_.Insert(0, 0);
    starts_.Insert(1, 0);
    step_partition_ = 0;
    step_length_ = 0;
  }

  std::size_t Partitions() const { return starts_.size() - 1; }

  // The start of partition; Partitions() gives the end of the last.
  Position StartOf(std::size_t partition) const {
    assert(partition <= Partitions());
    Position start = starts_[partition];
    if (partition > step_partition_) start += step_length_;
    return start;
  }

  // The partition holding position: the last one that starts at or before
  // it (the last partition for the end and beyond).
  std::size_t PartitionOf(Position position) const {
    if (position >= StartOf(Partitions())) return Partitions() - 1;
    std::size_t low = 0;
    std::size_t high = Partitions();  // StartOf(high) > position
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      if (StartOf(middle) <= position) {
        low = middle;
      } else {
        high = middle;
      }
    }
    return low;
  }

  // Text of length delta (negative when erased) changed inside partition:
  // the starts after it move.
  void ChangeLength(std::size_t partition, Position delta) {
    assert(partition < Partitions());
    if (delta == 0) return;
    if (step_length_ != 0 && partition != step_partition_) {
      if (partition > step_partition_) {
        ApplyStepUpTo(partition);
      } else {
        // Pull the pending step back to partition: undo it over the starts
        // in between, which the new change does not move.
        for (std::size_t p = partition + 1; p <= step_partition_; ++p) {
          starts_[p] -= step_length_;
        }
      }
    }
    step_partition_ = partition;
    step_length_ += delta;
  }

  // Splits a partition: a new one starts at position, which lies inside
  // partition (after its start).
  void Split(std::size_t partition, Position position) {
    assert(partition < Partitions() && position > StartOf(partition) &&
           position <= StartOf(partition + 1));
    ApplyStepUpTo(partition + 1);
    starts_.Insert(partition + 1, position);
    if (partition + 1 <= step_partition_) ++step_partition_;
  }

  // Joins partition with the one after it.
  void Join(std::size_t partition) {
    assert(partition + 1 < Partitions());
    ApplyStepUpTo(partition + 1);
    starts_.Erase(partition + 1, 1);
    if (step_partition_ > partition) --step_partition_;
  }

 private:
  // Makes the starts up to partition hold their true values.
  void ApplyStepUpTo(std::size_t partition) {
    if (step_length_ == 0) {
      step_partition_ = partition;
      return;
    }
    if (partition <= step_partition_) return;
    const std::size_t last = partition <= Partitions() ? partition : Partitions();
    for (std::size_t p = step_partition_ + 1; p <= last; ++p) starts_[p] += step_length_;
    step_partition_ = last;
    if (step_partition_ == Partitions()) step_length_ = 0;
  }

  SplitVector<Position> starts_;
  // The starts after step_partition_ are each step_length_ short of their
  // true value.
  std::size_t step_partition_ = 0;
  Position step_length_ = 0;
};

}  // namespace corvuna::text
