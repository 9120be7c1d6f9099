// Widths of text in a proportional font, found without laying out more than
// is needed. The view says how wide each character is (AdvanceTable); for
// each buffer of the text, sums of the advances every kStride units are kept,
// so the width of any stretch of a line of any length costs two lookups and
// at most kStride units at either end. Widths are in 1/64 pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/PieceTable.h"

namespace corvuna::text {

using Width = std::int64_t;

// The advance of every character, asked of the view once per character.
class AdvanceTable {
 public:
  using Measure = std::function<std::int32_t(char32_t code_point)>;

  // Starts over with another measure (another font): every width changes.
  void Reset(Measure measure);
  std::uint64_t Generation() const { return generation_; }

  // A unit's own advance: a lone surrogate's, or a BMP character's.
  std::int32_t OfUnit(char16_t unit) {
    const std::int32_t advance = bmp_[unit];
    return advance >= 0 ? advance : Learn(unit);
  }
  std::int32_t OfCodePoint(char32_t code_point);
  // The ASCII advances, always known; CR and LF, which end a line, as -1.
  const std::array<std::int32_t, 128>& Ascii() const { return ascii_; }

 private:
  std::int32_t Learn(char16_t unit);

  Measure measure_;
  std::array<std::int32_t, 128> ascii_{};
  std::vector<std::int32_t> bmp_ = std::vector<std::int32_t>(0x10000, -1);
  std::unordered_map<char32_t, std::int32_t> astral_;
  std::uint64_t generation_ = 0;
};

class TextGeometry {
 public:
  static constexpr std::size_t kStride = 512;

  explicit TextGeometry(AdvanceTable& advances) : advances_(advances) {}

  // The width of [from, to), which holds no line break.
  Width WidthOf(const PieceTable& text, Position from, Position to);
  // The position in [from, to] where the width from from reaches x: the last
  // one whose width from from is at most x.
  Position PositionAt(const PieceTable& text, Position from, Position to, Width x);
  // The width of the widest line, over the whole text.
  Width WidestLine(const PieceTable& text);

 private:
  struct BufferSums {
    std::weak_ptr<const TextBuffer> buffer;
    std::uint64_t generation = 0;
    std::size_t size = 0;     // of the buffer when summed
    std::vector<Width> sums;  // the width of units [0, k * kStride), for each k
  };
  struct LineScan;

  bool HasSums(const std::shared_ptr<const TextBuffer>& buffer) const;
  // The sums of buffer, made now if they are missing or stale.
  const std::vector<Width>& SumsOf(const std::shared_ptr<const TextBuffer>& buffer);
  // Scans the whole buffer, keeping its sums.
  const std::vector<Width>& Sum(const std::shared_ptr<const TextBuffer>& buffer, LineScan& scan);
  // The width of buffer's units [0, i).
  Width WidthBefore(const TextBuffer& buffer, const std::vector<Width>& sums, std::size_t i);
  // The width of units [from, to) of a piece's buffer.
  Width WidthIn(const Piece& piece, std::size_t from, std::size_t to);
  // The width of units, a pair's advance counted at its first unit.
  Width SumAdvances(const char16_t* units, std::size_t count);
  void ForgetDeadBuffers();

  AdvanceTable& advances_;
  std::unordered_map<const TextBuffer*, BufferSums> buffers_;
};

}  // namespace corvuna::text
