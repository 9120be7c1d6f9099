#include "text/TextGeometry.h"

#include <algorithm>
#include <cstring>

#include "text/CharacterClasses.h"

namespace corvuna::text {
namespace {

constexpr bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char32_t Pair(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// ShapesWithNeighbours for every BMP character, one lookup each, made
// when the program starts.
const std::array<std::uint64_t, 0x10000 / 64> kShapedBmp = [] {
  std::array<std::uint64_t, 0x10000 / 64> bits{};
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (ShapesWithNeighbours(c)) bits[c / 64] |= std::uint64_t{1} << (c % 64);
  }
  return bits;
}();

bool IsShapedBmp(char16_t unit) { return ((kShapedBmp[unit / 64] >> (unit % 64)) & 1) != 0; }

// Whether the unit at i of units (size units) is a tab or shapes with its
// neighbours, as marks asks; a pair counts at its first unit.
bool IsMarked(const char16_t* units, std::size_t i, std::size_t size, unsigned marks) {
  const char16_t unit = units[i];
  if (unit == u'\t') return (marks & TextGeometry::kTabs) != 0;
  if (unit < 0x300 || !(marks & TextGeometry::kShaped)) return false;
  if (IsHigh(unit) && i + 1 < size && IsLow(units[i + 1])) {
    return ShapesWithNeighbours(Pair(unit, units[i + 1]));
  }
  return IsShapedBmp(unit);
}

}  // namespace

void AdvanceTable::Reset(Measure measure, Width tab_distance) {
  measure_ = std::move(measure);
  tab_distance_ = std::max<Width>(tab_distance, 1);
  std::fill(bmp_.begin(), bmp_.end(), -1);
  astral_.clear();
  recent_astral_.fill({});
  ++generation_;
  ascii_.fill(-1);
  bmp_[u'\t'] = 0;
}

std::int32_t AdvanceTable::LearnAscii(char16_t unit) {
  if (unit == u'\t' || unit == u'\r' || unit == u'\n') return -1;
  ascii_[unit] = Learn(unit) & kAdvanceBits;
  return ascii_[unit];
}

std::int32_t AdvanceTable::Learn(char16_t unit) {
  const std::int32_t advance = std::clamp(measure_ ? measure_(unit) : 0, 0, kAdvanceBits);
  bmp_[unit] = advance | (IsShapedBmp(unit) ? kShapedBit : 0);
  return bmp_[unit];
}

std::int32_t AdvanceTable::EntryOfCodePoint(char32_t code_point) {
  if (code_point < 0x10000) return EntryOfUnit(static_cast<char16_t>(code_point));
  RecentAstral& recent = recent_astral_[code_point % recent_astral_.size()];
  if (recent.code_point == code_point) return recent.entry;
  auto known = astral_.find(code_point);
  if (known == astral_.end()) {
    const std::int32_t advance = std::clamp(measure_ ? measure_(code_point) : 0, 0, kAdvanceBits);
    known =
        astral_.emplace(code_point, advance | (ShapesWithNeighbours(code_point) ? kShapedBit : 0))
            .first;
  }
  recent = {code_point, known->second};
  return known->second;
}

// One pass over text: the advances added up (tabs counting nothing), the
// tabs and characters shaped with their neighbours counted, and the widest
// line, a line's width starting again after each CR or LF and going on to
// the next tab stop at each tab.
struct TextGeometry::LineScan {
  Width total = 0;
  std::uint32_t tabs = 0;
  std::uint32_t shaped = 0;
  Width line = 0;
  Width widest = 0;

  // Scans units [i, end) of a run of size units; a pair across end is taken
  // whole. Returns where it stopped.
  std::size_t Run(const char16_t* units, std::size_t i, std::size_t end, std::size_t size,
                  AdvanceTable& advances) {
    const std::array<std::int32_t, 128>& ascii = advances.Ascii();
    Width added = 0;  // since the start, or the last tab or line break
    while (i < end) {
      // Four ASCII units at a time, the common case, while none is a tab or a break.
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
      // Then a unit at a time, with one branch each, while no unit is a
      // control character or a surrogate and every advance is known: text
      // that mixes scripts, where the branches below would go wrong often.
      const std::int32_t* entries = advances.UnitEntries();
      while (i < end) {
        const char16_t unit = units[i];
        const std::int32_t entry = entries[unit];
        if (entry < 0 || unit < 0x20 || (unit & 0xF800) == 0xD800) break;
        added += entry & AdvanceTable::kAdvanceBits;
        shaped += static_cast<std::uint32_t>(entry >> 30);
        ++i;
      }
      if (i >= end) break;
      const char16_t unit = units[i];
      if (unit < 0x80) {
        std::int32_t advance = ascii[unit];
        if (advance < 0) advance = advances.LearnAscii(unit);
        ++i;
        if (advance >= 0) {
          added += advance;
          continue;
        }
        total += added;
        if (unit == u'\t') {
          ++tabs;
          line = advances.AfterTab(line + added);
        } else {
          widest = std::max(widest, line + added);
          line = 0;
        }
        added = 0;
      } else if (IsHigh(unit) && i + 1 < size && IsLow(units[i + 1])) {
        const std::int32_t entry = advances.EntryOfCodePoint(Pair(unit, units[i + 1]));
        added += entry & AdvanceTable::kAdvanceBits;
        shaped += static_cast<std::uint32_t>(entry >> 30);
        i += 2;
      } else {
        const std::int32_t entry = advances.EntryOfUnit(unit);
        added += entry & AdvanceTable::kAdvanceBits;
        shaped += static_cast<std::uint32_t>(entry >> 30);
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

const TextGeometry::BufferSums& TextGeometry::Sum(const std::shared_ptr<const TextBuffer>& buffer,
                                                  LineScan& scan) {
  ForgetDeadBuffers();
  BufferSums fresh{buffer, advances_.Generation(), buffer->size, {0}, {0}, {0}};
  const std::size_t strides = buffer->size / kStride + 2;
  fresh.sums.reserve(strides);
  fresh.tabs.reserve(strides);
  fresh.shaped.reserve(strides);
  const Width base = scan.total;
  const std::uint32_t base_tabs = scan.tabs;
  const std::uint32_t base_shaped = scan.shaped;
  // A block may start at the low half of a pair: its sum has the pair.
  for (std::size_t i = 0, boundary = kStride;; boundary += kStride) {
    boundary = std::min(boundary, buffer->size);
    i = scan.Run(buffer->data, i, boundary, buffer->size, advances_);
    fresh.sums.push_back(scan.total - base);
    fresh.tabs.push_back(scan.tabs - base_tabs);
    fresh.shaped.push_back(scan.shaped - base_shaped);
    if (boundary == buffer->size) break;
  }
  BufferSums& stored = buffers_[buffer.get()];
  stored = std::move(fresh);
  return stored;
}

const TextGeometry::BufferSums& TextGeometry::SumsOf(
    const std::shared_ptr<const TextBuffer>& buffer) {
  if (HasSums(buffer)) return buffers_[buffer.get()];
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
  const std::vector<Width>& sums = SumsOf(piece.buffer).sums;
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

std::size_t TextGeometry::NextMarkIn(const Piece& piece, std::size_t from, std::size_t to,
                                     unsigned marks) {
  const TextBuffer& buffer = *piece.buffer;
  const std::size_t end = piece.offset + to;
  const auto scan = [&](std::size_t i, std::size_t stop) {
    while (i < stop && !IsMarked(buffer.data, i, buffer.size, marks)) ++i;
    return i;
  };
  std::size_t i = piece.offset + from;
  if (end - i <= 2 * kStride) return scan(i, end) - piece.offset;
  // The counts tell whether there is a mark at all, and in which stride.
  const BufferSums& sums = SumsOf(piece.buffer);
  const auto counted = [&](std::size_t block) {
    return ((marks & kTabs) ? sums.tabs[block] : 0) + ((marks & kShaped) ? sums.shaped[block] : 0);
  };
  // The marks before unit at: a stride's count, and a scan of the rest; a
  // pair that straddles the stride's start is counted in the stride before.
  const auto before = [&](std::size_t at) {
    const std::size_t block = at / kStride;
    std::size_t start = block * kStride;
    if (start > 0 && start < buffer.size && IsLow(buffer.data[start]) &&
        IsHigh(buffer.data[start - 1])) {
      ++start;
    }
    std::uint32_t count = counted(block);
    for (std::size_t k = start; k < at; ++k) count += IsMarked(buffer.data, k, buffer.size, marks);
    return count;
  };
  const std::uint32_t base = before(i);
  if (before(end) == base) return to;
  // The first stride boundary past i with more marks before it than before i.
  std::size_t low = i / kStride + 1;
  std::size_t high = end / kStride + 1;  // one past the last boundary in range
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (middle * kStride <= end && counted(middle) > base) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const std::size_t search_from = std::max(i, (low - 1) * kStride);
  return scan(search_from, end) - piece.offset;
}

Position TextGeometry::NextMark(const PieceTable& text, Position from, Position to,
                                unsigned marks) {
  Position found = to;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position at) {
                      const std::size_t mark = NextMarkIn(piece, start, start + count, marks);
                      if (mark == start + count) return true;
                      found = at + static_cast<Position>(mark - start);
                      return false;
                    });
  return found;
}

Width TextGeometry::LineWidth(const PieceTable& text, Position from, Position to) {
  Width x = 0;
  for (Position at = from; at < to;) {
    const Position tab = NextMark(text, at, to, kTabs);
    x += AdvanceSum(text, at, tab);
    if (tab == to) break;
    x = advances_.AfterTab(x);
    at = tab + 1;
  }
  return x;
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

Width TextGeometry::WidestLine(const PieceTable& text, Position from, Position to) {
  LineScan scan;
  text.ForEachPiece(
      from, to - from, [&](const Piece& piece, std::size_t start, std::size_t count, Position) {
        scan.Run(piece.buffer->data + piece.offset + start, 0, count, count, advances_);
        return true;
      });
  return std::max(scan.widest, scan.line);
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
