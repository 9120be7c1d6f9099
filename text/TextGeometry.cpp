#include "text/TextGeometry.h"

#include <algorithm>
#include <cstring>

namespace corvuna::text {
namespace {

constexpr bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char32_t Pair(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

}  // namespace

void AdvanceTable::Reset(Measure measure) {
  measure_ = std::move(measure);
  std::fill(bmp_.begin(), bmp_.end(), -1);
  astral_.clear();
  ++generation_;
  for (char16_t unit = 0; unit < 128; ++unit) ascii_[unit] = Learn(unit);
  ascii_[u'\r'] = ascii_[u'\n'] = -1;
}

std::int32_t AdvanceTable::Learn(char16_t unit) {
  const std::int32_t advance = std::max(measure_ ? measure_(unit) : 0, 0);
  bmp_[unit] = advance;
  return advance;
}

std::int32_t AdvanceTable::OfCodePoint(char32_t code_point) {
  if (code_point < 0x10000) return OfUnit(static_cast<char16_t>(code_point));
  const auto known = astral_.find(code_point);
  if (known != astral_.end()) return known->second;
  const std::int32_t advance = std::max(measure_ ? measure_(code_point) : 0, 0);
  astral_.emplace(code_point, advance);
  return advance;
}

// One pass over text: the advances added up, and the widest line, a line's
// width starting again after each CR or LF.
struct TextGeometry::LineScan {
  Width total = 0;
  Width line = 0;
  Width widest = 0;

  // Scans units [i, end) of a run of size units; a pair across end is taken
  // whole. Returns where it stopped.
  std::size_t Run(const char16_t* units, std::size_t i, std::size_t end, std::size_t size,
                  AdvanceTable& advances) {
    const std::array<std::int32_t, 128>& ascii = advances.Ascii();
    Width added = 0;  // since the start, or the last line break
    while (i < end) {
      // Four ASCII units at a time, the common case, while none breaks the line.
      while (end - i >= 4) {
        std::uint64_t four;
        std::memcpy(&four, units + i, sizeof four);
        if ((four & 0xFF80FF80FF80FF80) != 0) break;
        const std::int32_t a = ascii[four & 0x7F];
        const std::int32_t b = ascii[(four >> 16) & 0x7F];
        const std::int32_t c = ascii[(four >> 32) & 0x7F];
        const std::int32_t d = ascii[(four >> 48) & 0x7F];
        if ((a | b | c | d) < 0) break;
        added += a + b + c + d;
        i += 4;
      }
      if (i >= end) break;
      const char16_t unit = units[i];
      if (unit < 0x80) {
        const std::int32_t advance = ascii[unit];
        ++i;
        if (advance >= 0) {
          added += advance;
          continue;
        }
        total += added;
        widest = std::max(widest, line + added);
        line = 0;
        added = 0;
      } else if (IsHigh(unit) && i + 1 < size && IsLow(units[i + 1])) {
        added += advances.OfCodePoint(Pair(unit, units[i + 1]));
        i += 2;
      } else {
        added += advances.OfUnit(unit);
        ++i;
      }
    }
    total += added;
    line += added;
    return i;
  }
};

Width TextGeometry::SumAdvances(const char16_t* units, std::size_t count) {
  LineScan scan;
  scan.Run(units, 0, count, count, advances_);
  return scan.total;
}

void TextGeometry::ForgetDeadBuffers() {
  std::erase_if(buffers_, [](const auto& entry) { return entry.second.buffer.expired(); });
}

bool TextGeometry::HasSums(const std::shared_ptr<const TextBuffer>& buffer) const {
  const auto found = buffers_.find(buffer.get());
  return found != buffers_.end() && found->second.buffer.lock() == buffer &&
         found->second.generation == advances_.Generation() && found->second.size == buffer->size;
}

const std::vector<Width>& TextGeometry::Sum(const std::shared_ptr<const TextBuffer>& buffer,
                                            LineScan& scan) {
  ForgetDeadBuffers();
  BufferSums fresh{buffer, advances_.Generation(), buffer->size, {0}};
  fresh.sums.reserve(buffer->size / kStride + 2);
  const Width base = scan.total;
  // A block may start at the low half of a pair: its sum has the pair.
  for (std::size_t i = 0, boundary = kStride;; boundary += kStride) {
    boundary = std::min(boundary, buffer->size);
    i = scan.Run(buffer->data, i, boundary, buffer->size, advances_);
    fresh.sums.push_back(scan.total - base);
    if (boundary == buffer->size) break;
  }
  BufferSums& stored = buffers_[buffer.get()];
  stored = std::move(fresh);
  return stored.sums;
}

const std::vector<Width>& TextGeometry::SumsOf(const std::shared_ptr<const TextBuffer>& buffer) {
  if (HasSums(buffer)) return buffers_[buffer.get()].sums;
  LineScan scan;
  return Sum(buffer, scan);
}

Width TextGeometry::WidthBefore(const TextBuffer& buffer, const std::vector<Width>& sums,
                                std::size_t i) {
  const std::size_t block = i / kStride;
  std::size_t start = block * kStride;
  Width width = sums[block];
  // The low half of a pair that straddles the block start is already counted.
  if (start > 0 && start < buffer.size && IsLow(buffer.data[start]) &&
      IsHigh(buffer.data[start - 1])) {
    ++start;
  }
  if (i > start) width += SumAdvances(buffer.data + start, i - start);
  return width;
}

Width TextGeometry::WidthIn(const Piece& piece, std::size_t from, std::size_t to) {
  const std::size_t begin = piece.offset + from;
  const std::size_t end = piece.offset + to;
  if (end - begin <= 2 * kStride) return SumAdvances(piece.buffer->data + begin, end - begin);
  const std::vector<Width>& sums = SumsOf(piece.buffer);
  return WidthBefore(*piece.buffer, sums, end) - WidthBefore(*piece.buffer, sums, begin);
}

Width TextGeometry::WidthOf(const PieceTable& text, Position from, Position to) {
  Width width = 0;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position) {
                      width += WidthIn(piece, start, start + count);
                      return true;
                    });
  return width;
}

Position TextGeometry::PositionAt(const PieceTable& text, Position from, Position to, Width x) {
  Position found = to;
  Width before = 0;
  text.ForEachPiece(
      from, to - from, [&](const Piece& piece, std::size_t start, std::size_t count, Position at) {
        const Width width = WidthIn(piece, start, start + count);
        if (before + width <= x) {
          before += width;
          return true;
        }
        // Narrow down to a block by the sums, then walk its units.
        const char16_t* units = piece.buffer->data + piece.offset;
        std::size_t low = start;
        if (count > 2 * kStride) {
          std::size_t high = start + count;
          while (high - low > kStride) {
            std::size_t middle = low + (high - low) / 2;
            if (IsLow(units[middle]) && IsHigh(units[middle - 1])) ++middle;  // not inside a pair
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
          const std::size_t next =
              IsHigh(units[i]) && i + 1 < start + count && IsLow(units[i + 1]) ? i + 2 : i + 1;
          const Width advance = SumAdvances(units + i, next - i);
          if (reached + advance > x) break;
          reached += advance;
          i = next;
        }
        found = at + static_cast<Position>(i - start);
        return false;
      });
  return found;
}

Width TextGeometry::WidestLine(const PieceTable& text) {
  LineScan scan;
  text.ForEachPiece(
      0, text.Length(), [&](const Piece& piece, std::size_t from, std::size_t count, Position) {
        const bool whole_buffer = piece.offset + from == 0 && count == piece.buffer->size;
        if (whole_buffer && count > 2 * kStride && !HasSums(piece.buffer)) {
          Sum(piece.buffer, scan);  // the buffer's sums come with the same pass
        } else {
          scan.Run(piece.buffer->data + piece.offset + from, 0, count, count, advances_);
        }
        return true;
      });
  return std::max(scan.widest, scan.line);
}

}  // namespace corvuna::text
