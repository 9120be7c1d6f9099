/*
 * Measures text piece by piece and finds places in it by width, reading each buffer through sums
 * taken at every stride. Each public method walks the pieces of a range with ForEachPiece, whose
 * callback returns false to end the walk, and hands one piece at a time to a helper that works in
 * the buffer's own units. Short stretches are scanned directly; longer ones ask SumsOf for the
 * buffer's running sums, which makes them when missing or stale, and scan only the ends. Widths
 * that leave tabs out add up freely, while widths along a line must carry x from left to right,
 * since a tab's width depends on where it starts.
 */
#include "textview/TextGeometry.h"

#include <algorithm>
#include <limits>

#include "textview/Characters.h"
#include "textview/LineScan.h"

namespace corvuna::textview {
namespace {

// Whether the unit at i of units (size units) is a tab or shapes with its
// neighbours, as stops asks; a pair counts at its first unit.
template <typename Unit>
bool IsStop(const Unit* units, std::size_t i, std::size_t size, unsigned stops) {
  const char16_t unit = units[i];
  if (unit == u'\t') return (stops & TextGeometry::kTabs) != 0;
  // Nothing below U+0300 is taken as shaped, so most Latin text is passed over without a property
  // lookup.
  if (unit < 0x300 || !(stops & TextGeometry::kShaped)) return false;
  if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(units[i + 1])) {
    return ShapesWithNeighbours(PairOf(unit, units[i + 1]));
  }
  return ShapesWithNeighboursBmp(unit);
}

}  // namespace

template <typename Unit>
Width TextGeometry::SumAdvances(const Unit* units, std::size_t count) {
  // The total leaves tabs out and does not depend on where the line starts, so sums of
  // neighbouring stretches can be added and subtracted.
  LineScan scan;
  scan.Run(units, 0, count, count, advances_);
  return scan.total;
}

Width TextGeometry::WidthBefore(const TextBuffer& buffer, const std::vector<Width>& sums,
                                std::size_t i) {
  const std::size_t block = i / kStride;
  const std::size_t start = StrideStart(buffer, block);
  Width width = sums[block];
  // A stride starts one unit late when a pair straddles its boundary, and its sum then holds that
  // pair already. The test keeps i - start, which is unsigned, from wrapping when i lies inside
  // such a pair.
  if (i > start) {
    width +=
        WithUnits(buffer, [&](const auto* units) { return SumAdvances(units + start, i - start); });
  }
  return width;
}

Width TextGeometry::WidthIn(const Piece& piece, std::size_t from, std::size_t to) {
  const std::size_t begin = piece.offset + from;
  const std::size_t end = piece.offset + to;
  // A stretch this short is scanned outright: the sums would need a scan at either end as well,
  // and a buffer met only in short stretches never has to be summed.
  if (end - begin <= 2 * kStride) {
    return WithUnits(*piece.buffer,
                     [&](const auto* units) { return SumAdvances(units + begin, end - begin); });
  }
  const std::vector<Width>& sums = SumsOf(piece.buffer).sums;
  // The width of a middle stretch is the difference of two widths from the buffer's start: if 900
  // lies before end and 250 before begin, the stretch is 650 wide.
  return WidthBefore(*piece.buffer, sums, end) - WidthBefore(*piece.buffer, sums, begin);
}

Width TextGeometry::AdvanceSum(const PieceTable& text, Position from, Position to) {
  Width width = 0;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position) {
                      width += WidthIn(piece, start, start + count);
                      return true;
                    });
  return width;
}

std::size_t TextGeometry::NextStopIn(const Piece& piece, std::size_t from, std::size_t to,
                                     unsigned stops) {
  const TextBuffer& buffer = *piece.buffer;
  const std::size_t end = piece.offset + to;
  const auto scan = [&](std::size_t i, std::size_t stop) {
    return WithUnits(buffer, [&](const auto* units) {
      while (i < stop && !IsStop(units, i, buffer.size, stops)) ++i;
      return i;
    });
  };
  std::size_t i = piece.offset + from;
  if (end - i <= 2 * kStride) return scan(i, end) - piece.offset;
  // A stop near at hand is found before the counts are asked.
  const std::size_t near = scan(i, i + kNearStop);
  if (near < i + kNearStop) return near - piece.offset;
  i = near;
  // The counts tell whether there is a stop at all, and in which stride.
  const BufferSums& sums = SumsOf(piece.buffer);
  // The counts run from the buffer's start, so counted(block) covers all units before that stride
  // and never falls as block grows. The binary search below depends on this.
  const auto counted = [&](std::size_t block) {
    return ((stops & kTabs) ? sums.tabs[block] : 0) + ((stops & kShaped) ? sums.shaped[block] : 0);
  };
  // The stops before unit at: a stride's count, and a scan of the rest; a
  // pair that straddles the stride's start is counted in the stride before.
  const auto before = [&](std::size_t at) {
    const std::size_t block = at / kStride;
    std::uint32_t count = counted(block);
    WithUnits(buffer, [&](const auto* units) {
      for (std::size_t k = StrideStart(buffer, block); k < at; ++k)
        count += IsStop(units, k, buffer.size, stops);
    });
    return count;
  };
  const std::uint32_t base = before(i);
  // Equal counts before i and before end mean that no stop lies between them, so a long stretch
  // without one is answered with no further scan.
  if (before(end) == base) return to;
  // The first stride boundary past i with more stops before it than before i.
  std::size_t low = i / kStride + 1;
  std::size_t high = end / kStride + 1;  // one past the last boundary in range
  // Say base is 0, i is in stride 0, end in stride 5, and the counts at boundaries 0 to 3 are 0,
  // 0, 0, 1. The search starts with low 1 and high 6, tries 3 (more than base, high becomes 3),
  // then 2 (not more, low becomes 3). The stop is therefore in stride 2, the one before the
  // boundary found.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (middle * kStride <= end && counted(middle) > base) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // The stride may begin before i, and stops there were passed already, so the scan starts no
  // earlier than i. When no boundary had more stops, low - 1 is the stride that holds end.
  const std::size_t search_from = std::max(i, (low - 1) * kStride);
  return scan(search_from, end) - piece.offset;
}

Position TextGeometry::NextStop(const PieceTable& text, Position from, Position to,
                                unsigned stops) {
  Position found = to;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position at) {
                      const std::size_t stop = NextStopIn(piece, start, start + count, stops);
                      // Reaching the piece's end means it holds no stop, so the walk goes on;
                      // found keeps its first value, to, if no piece has one.
                      if (stop == start + count) return true;
                      found = at + static_cast<Position>(stop - start);
                      return false;
                    });
  return found;
}

std::size_t TextGeometry::CarryIn(const Piece& piece, std::size_t from, std::size_t to, Width& x,
                                  Width target_x) {
  const TextBuffer& buffer = *piece.buffer;
  // Units [begin, end) of the buffer at once, when x stays within target_x.
  const auto scan = [&](std::size_t begin, std::size_t end) {
    // All or nothing: the scan starts from the line's x, so that tabs land on their true stops,
    // and x is changed only when the whole stretch fits. On false the caller still has the x of
    // the place it returns.
    LineScan line;
    line.line = x;
    WithUnits(buffer, [&](const auto* units) { line.Run(units, begin, end, end, advances_); });
    if (line.line > target_x) return false;
    x = line.line;
    return true;
  };
  const std::size_t begin = piece.offset + from;
  const std::size_t end = piece.offset + to;
  if (end - begin <= 2 * kStride) return scan(begin, end) ? to : from;
  // Whole strides by their sums, the units before and after them at once.
  const BufferSums& sums = SumsOf(piece.buffer);
  // Strides [first, last) lie wholly inside the range. Both ends are checked against StrideStart
  // and not against multiples of kStride, as a pair across a boundary moves the start of a stride.
  std::size_t first = begin / kStride;
  if (StrideStart(buffer, first) < begin) ++first;
  std::size_t last = end / kStride;
  if (StrideStart(buffer, last) > end) --last;
  if (!scan(begin, StrideStart(buffer, first))) return from;
  // With first 60 and last 200, strides 60 to 63 go singly, then the blocks at 64 and 128, then
  // 192 to 199 singly, because a block from 192 would end past last. A buffer's last strides have
  // no block when they do not fill one, hence the test against block_heads.
  for (std::size_t k = first; k < last;) {
    // A block at a time where one starts and ends before last.
    const bool block = k % kStridesABlock == 0 && k + kStridesABlock <= last &&
                       k / kStridesABlock < sums.block_heads.size();
    const Width after = block ? AfterBlock(sums, k / kStridesABlock, x) : AfterStride(sums, k, x);
    if (after > target_x) {
      // x is still the width before stride k, which matches the position returned.
      if (!block) return StrideStart(buffer, k) - piece.offset;
      // The block goes past target_x: its strides one by one.
      for (std::size_t end_k = k + kStridesABlock; k < end_k; ++k) {
        const Width stride_after = AfterStride(sums, k, x);
        if (stride_after > target_x) return StrideStart(buffer, k) - piece.offset;
        x = stride_after;
      }
      // If the strides all fitted, k and x already stand past the block, so the step below must be
      // skipped.
      continue;
    }
    x = after;
    k += block ? kStridesABlock : 1;
  }
  return scan(StrideStart(buffer, last), end) ? to : StrideStart(buffer, last) - piece.offset;
}

Width TextGeometry::AfterStride(const BufferSums& sums, std::size_t k, Width x) const {
  if (sums.tabs[k + 1] == sums.tabs[k]) return x + sums.sums[k + 1] - sums.sums[k];
  // The head leads to the stride's first tab, AfterTab jumps to the stop, and the tail covers the
  // rest. With stops every 100, x 130, head 30 and tail 45, the line goes to 160, then 200, then
  // 245.
  return advances_.AfterTab(x + sums.tab_heads[k]) + sums.tab_tails[k];
}

Width TextGeometry::AfterBlock(const BufferSums& sums, std::size_t k, Width x) const {
  // Block 2 covers strides 128 to 191, so without a tab its width is sums[192] - sums[128]. The
  // caller must make sure that the block has a head and tail.
  const std::size_t first = k * kStridesABlock;
  const std::size_t end = first + kStridesABlock;
  if (sums.tabs[end] == sums.tabs[first]) return x + sums.sums[end] - sums.sums[first];
  return advances_.AfterTab(x + sums.block_heads[k]) + sums.block_tails[k];
}

Position TextGeometry::CarryUpTo(const PieceTable& text, Position from, Position to, Width& x,
                                 Width target_x) {
  Position reached = from;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position at) {
                      // x goes from piece to piece by reference, so a tab in a later piece is
                      // measured from the line's start. The walk ends at the first piece that is
                      // not carried to its end.
                      const std::size_t stop = CarryIn(piece, start, start + count, x, target_x);
                      reached = at + static_cast<Position>(stop - start);
                      return stop == start + count;
                    });
  return reached;
}

Width TextGeometry::LineWidth(const PieceTable& text, Position from, Position to) {
  Width x = 0;
  // With the largest Width as target nothing stops the carry, so x ends as the width up to to.
  CarryUpTo(text, from, to, x, std::numeric_limits<Width>::max());
  return x;
}

Position TextGeometry::PositionAt(const PieceTable& text, Position from, Position to, Width x) {
  Position found = to;
  Width before = 0;
  text.ForEachPiece(
      from, to - from, [&](const Piece& piece, std::size_t start, std::size_t count, Position at) {
        const Width width = WidthIn(piece, start, start + count);
        // At most x, not less than x, so characters of no width at x are passed too. With advances
        // 10, 0 and 12 and x 10, the answer is the position after the second character.
        if (before + width <= x) {
          before += width;
          return true;
        }
        // Narrow down to a block by the sums, then walk its units.
        found = WithUnits(*piece.buffer, [&](const auto* buffer_units) {
          const auto* units = buffer_units + piece.offset;
          std::size_t low = start;
          if (count > 2 * kStride) {
            std::size_t high = start + count;
            // The width up to low stays at most x and the width up to high stays more than x, so
            // the position sought is between them when the loop ends.
            while (high - low > kStride) {
              std::size_t middle = low + (high - low) / 2;
              if (IsLowSurrogate(units[middle]) && IsHighSurrogate(units[middle - 1]))
                ++middle;  // not inside a pair
              if (before + WidthIn(piece, start, middle) <= x) {
                low = middle;
              } else {
                high = middle;
              }
            }
          }
          Width reached = before + WidthIn(piece, start, low);
          std::size_t i = low;
          while (i < start + count) {
            // A pair is stepped over whole, so the position returned does not fall between its two
            // units.
            const std::size_t next =
                IsHighSurrogate(units[i]) && i + 1 < start + count && IsLowSurrogate(units[i + 1])
                    ? i + 2
                    : i + 1;
            const Width advance = SumAdvances(units + i, next - i);
            if (reached + advance > x) break;
            reached += advance;
            i = next;
          }
          return at + static_cast<Position>(i - start);
        });
        return false;
      });
  return found;
}

Width TextGeometry::WidestLine(const PieceTable& text, Position from, Position to) {
  // One scan runs over all the pieces, so a line split between pieces is measured as one line.
  LineScan scan;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position) {
                      WithUnits(*piece.buffer, [&](const auto* units) {
                        scan.Run(units + piece.offset + start, 0, count, count, advances_);
                      });
                      return true;
                    });
  // The last line may have no break after it, so the width of the line still open is compared too.
  return std::max(scan.widest, scan.line);
}

Width TextGeometry::WidestLine(const PieceTable& text) {
  LineScan scan;
  text.ForEachPiece(
      0, text.Length(), [&](const Piece& piece, std::size_t from, std::size_t count, Position) {
        // Sums describe a buffer from its first unit to its last, so they can come out of this
        // pass only when the piece shows the whole buffer. Short buffers, and those with current
        // sums, are just scanned.
        const bool whole_buffer = piece.offset + from == 0 && count == piece.buffer->size;
        if (whole_buffer && count > 2 * kStride && !HasSums(piece.buffer)) {
          Sum(piece.buffer, scan);  // the buffer's sums come with the same pass
        } else {
          WithUnits(*piece.buffer, [&](const auto* units) {
            scan.Run(units + piece.offset + from, 0, count, count, advances_);
          });
        }
        return true;
      });
  return std::max(scan.widest, scan.line);
}

}  // namespace corvuna::textview
