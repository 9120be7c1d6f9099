// A vector with a gap at the last place it was edited: inserting or erasing
// near the previous edit moves only the elements between the two places, so
// a run of edits in one neighbourhood costs what the edits themselves cost.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

namespace corvuna::text {

template <typename T>
class SplitVector {
 public:
  std::size_t size() const { return body_.size() - gap_length_; }
  bool empty() const { return size() == 0; }

  const T& operator[](std::size_t index) const {
    return body_[index < gap_start_ ? index : index + gap_length_];
  }
  T& operator[](std::size_t index) {
    return body_[index < gap_start_ ? index : index + gap_length_];
  }

  void Insert(std::size_t index, const T& value) { InsertCopies(index, 1, value); }

  void InsertCopies(std::size_t index, std::size_t count, const T& value) {
    assert(index <= size());
    if (count == 0) return;
    MakeRoom(count);
    MoveGapTo(index);
    std::fill_n(body_.begin() + static_cast<std::ptrdiff_t>(gap_start_), count, value);
    gap_start_ += count;
    gap_length_ -= count;
  }

  void Erase(std::size_t index, std::size_t count) {
    assert(index + count <= size());
    if (count == 0) return;
    MoveGapTo(index);
    gap_length_ += count;
  }

  void Clear() {
    body_.clear();
    gap_start_ = 0;
    gap_length_ = 0;
  }

 private:
  void MoveGapTo(std::size_t index) {
    const auto at = [this](std::size_t i) {
      return body_.begin() + static_cast<std::ptrdiff_t>(i);
    };
    if (index < gap_start_) {
      std::move_backward(at(index), at(gap_start_), at(gap_start_ + gap_length_));
    } else if (index > gap_start_) {
      std::move(at(gap_start_ + gap_length_), at(index + gap_length_), at(gap_start_));
    }
    gap_start_ = index;
  }

  // Grows by half again, so that the memory kept beyond the elements stays a
  // fraction of them.
  void MakeRoom(std::size_t count) {
    if (gap_length_ >= count) return;
    const std::size_t old_size = body_.size();
    const std::size_t grow = std::max(count - gap_length_ + old_size / 2, std::size_t{16});
    MoveGapTo(size());
    body_.resize(old_size + grow);
    gap_length_ += grow;
  }

  std::vector<T> body_;
  std::size_t gap_start_ = 0;
  std::size_t gap_length_ = 0;
};

}  // namespace corvuna::text
