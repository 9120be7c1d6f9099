// Widths of text in a proportional font, found without laying out more than
// is needed. The view says how wide each character is alone (AdvanceTable)
// and how far apart tab stops are; for each buffer of the text, the sums of
// the advances every kStride units are kept, with counts of the tabs and of
// the characters whose width depends on their neighbours
// (ShapesWithNeighbours). So the width of a stretch of any length that
// holds neither costs two lookups and at most kStride units at either end,
// and the next tab or such character is found by skipping whole strides.
// Widths are in 1/64 pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/PieceTable.h"
#include "textview/AdvanceTable.h"
#include "textview/Units.h"

namespace corvuna::textview {

struct LineScan;

using text::Piece;
using text::PieceTable;
using text::Position;
using text::Run;
using text::TextBuffer;

class TextGeometry {
 public:
  // How far a stop is looked for unit by unit before the strides' counts.
  static constexpr std::size_t kNearStop = 32;

  explicit TextGeometry(AdvanceTable& advances) : advances_(advances) {}

  // The sum of the advances of [from, to), which holds no line break; a
  // tab counts nothing here, its width depending on where it stands.
  Width AdvanceSum(const PieceTable& text, Position from, Position to);
  // The position in [from, to], which holds no tab, where the sum of the
  // advances from from reaches x: the last one whose sum is at most x.
  Position PositionAt(const PieceTable& text, Position from, Position to, Width x);
  // What NextStop looks for.
  enum Stops : unsigned { kTabs = 1, kShaped = 2 };
  // The first unit of [from, to) that is a tab or a character whose width
  // depends on its neighbours, as stops asks; to when there is none.
  Position NextStop(const PieceTable& text, Position from, Position to, unsigned stops);
  // The width of [from, to), which holds no line break, from a line's
  // start, tabs at their stops and every other character at its advance.
  Width LineWidth(const PieceTable& text, Position from, Position to);
  // Carries x, a line's x at from, over [from, to), which holds no line
  // break, as LineWidth counts it, a stride at a time while x stays at most
  // target_x; returns where it stopped: to, or before the stride (or the
  // units) that would take x past target_x.
  Position CarryUpTo(const PieceTable& text, Position from, Position to, Width& x, Width target_x);
  // The width of the widest line, over the whole text, as LineWidth.
  Width WidestLine(const PieceTable& text);
  // The same over the lines of [from, to), from a line's start to a line's end.
  Width WidestLine(const PieceTable& text, Position from, Position to);

 private:
  struct BufferSums {
    std::weak_ptr<const TextBuffer> buffer;
    std::uint64_t generation = 0;
    std::size_t size = 0;  // of the buffer when summed
    // For each k, of units [0, k * kStride): the width, and how many tabs
    // and characters shaped with their neighbours they hold.
    std::vector<Width> sums;
    std::vector<std::uint32_t> tabs;
    std::vector<std::uint32_t> shaped;
    // Of each stride k that holds a tab, on a line that goes across it: the
    // width before its first tab, and how far past where that tab stops its
    // end is. A line's x after it is then AfterTab(x + head) + tail,
    // wherever the stride starts: past a tab, a line moves by whole stops.
    std::vector<std::int32_t> tab_heads;
    std::vector<std::int32_t> tab_tails;
    // The same of each block of kStridesABlock strides.
    std::vector<Width> block_heads;
    std::vector<Width> block_tails;
  };
  static constexpr std::size_t kStridesABlock = 64;
  // Gives sums its blocks' heads and tails, from its strides'.
  void SumBlocks(BufferSums& sums) const;
  // A line's x after stride k of sums, or block k, for x before it.
  Width AfterStride(const BufferSums& sums, std::size_t k, Width x) const;
  Width AfterBlock(const BufferSums& sums, std::size_t k, Width x) const;
  class KnownAdvances;
  struct HalfScan;

  bool HasSums(const std::shared_ptr<const TextBuffer>& buffer) const;
  // The sums of buffer, made now if they are missing or stale.
  const BufferSums& SumsOf(const std::shared_ptr<const TextBuffer>& buffer);
  // Scans the whole buffer, keeping its sums.
  const BufferSums& Sum(const std::shared_ptr<const TextBuffer>& buffer, LineScan& scan);
  // The same for a long buffer, in two halves at once.
  void SumInHalves(const TextBuffer& buffer, LineScan& scan, BufferSums& sums);
  // Scans stride k of buffer into sums, which are counted from base.
  template <typename Advances>
  static void ScanStride(const TextBuffer& buffer, std::size_t k, LineScan& scan,
                         Advances& advances, BufferSums& sums, const LineScan& base);
  // Scans the strides of half that are left with the advances learnt so far.
  static void ScanHalf(const TextBuffer& buffer, const AdvanceTable& advances, HalfScan& half,
                       BufferSums& sums);
  // The width of buffer's units [0, i).
  Width WidthBefore(const TextBuffer& buffer, const std::vector<Width>& sums, std::size_t i);
  // The width of units [from, to) of a piece's buffer.
  Width WidthIn(const Piece& piece, std::size_t from, std::size_t to);
  // CarryUpTo over units [from, to) of a piece's buffer; returns where it
  // stopped, from from.
  std::size_t CarryIn(const Piece& piece, std::size_t from, std::size_t to, Width& x,
                      Width target_x);
  // The width of units, a pair's advance counted at its first unit.
  template <typename Unit>
  Width SumAdvances(const Unit* units, std::size_t count);
  // The first unit of units [from, to) of a piece's buffer that stops
  // asks for, or to.
  std::size_t NextStopIn(const Piece& piece, std::size_t from, std::size_t to, unsigned stops);
  void ForgetDeadBuffers();

  AdvanceTable& advances_;
  std::unordered_map<const TextBuffer*, BufferSums> buffers_;
};

}  // namespace corvuna::textview
