#include "textview/TextGeometry.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unordered_set>

#include "codec/AtOnce.h"
#include "textview/Characters.h"

namespace corvuna::textview {
namespace {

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

// Calls f with the buffer's units, of the width it holds them in.
template <typename F>
decltype(auto) WithUnits(const TextBuffer& buffer, F&& f) {
  if (buffer.latin1 != nullptr) return f(buffer.latin1);
  return f(buffer.data);
}

// Whether the unit at i of units (size units) is a tab or shapes with its
// neighbours, as marks asks; a pair counts at its first unit.
template <typename Unit>
bool IsMarked(const Unit* units, std::size_t i, std::size_t size, unsigned marks) {
  const char16_t unit = units[i];
  if (unit == u'\t') return (marks & TextGeometry::kTabs) != 0;
  if (unit < 0x300 || !(marks & TextGeometry::kShaped)) return false;
  if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(units[i + 1])) {
    return ShapesWithNeighbours(PairOf(unit, units[i + 1]));
  }
  return IsShapedBmp(unit);
}

// From this length on, a buffer is summed in two halves at once, the second
// on another thread: a fraction of a millisecond to start it, against tens
// of milliseconds of summing.
constexpr std::size_t kTwoThreadUnits = std::size_t{1} << 20;
// The units summed first on this thread alone, learning the advances of
// what the text is made of, so that the halves seldom meet a character
// whose advance is not learnt yet.
constexpr std::size_t kLearningUnits = std::size_t{1} << 16;

// Where stride k of a buffer starts: a pair across the stride's start
// belongs to the stride before.
std::size_t StrideStart(const TextBuffer& buffer, std::size_t k) {
  std::size_t start = k * TextGeometry::kStride;
  if (buffer.data != nullptr && start > 0 && start < buffer.size &&
      IsLowSurrogate(buffer.data[start]) && IsHighSurrogate(buffer.data[start - 1])) {
    ++start;
  }
  return start;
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

std::int32_t AdvanceTable::KnownEntryOf(char32_t code_point) const {
  const auto known = astral_.find(code_point);
  return known == astral_.end() ? -1 : known->second;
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
  // The line breaks met, and the width and tabs before the first of them.
  std::uint32_t breaks = 0;
  Width head = 0;
  std::uint32_t head_tabs = 0;

  // Whether a scan of the text that follows a line's start gives the same as
  // a scan of it that goes on from anywhere: its first line holds no tab.
  bool StartsWithoutTab() const { return (breaks > 0 ? head_tabs : tabs) == 0; }

  // Goes on with next, a scan from a line's start of the text that follows,
  // which StartsWithoutTab.
  void Append(const LineScan& next) {
    if (breaks == 0 && next.breaks > 0) {
      head = line + next.head;
      head_tabs = tabs;
    }
    total += next.total;
    tabs += next.tabs;
    shaped += next.shaped;
    if (next.breaks == 0) {
      line += next.line;
    } else {
      widest = std::max({widest, line + next.head, next.widest});
      line = next.line;
    }
    breaks += next.breaks;
  }

  // Scans units [i, end) of a run of size units; a pair across end is taken
  // whole. Returns where it stopped. Advances is an AdvanceTable, or
  // KnownAdvances while threads share one.
  template <typename Unit, typename Advances>
  std::size_t Run(const Unit* units, std::size_t i, std::size_t end, std::size_t size,
                  Advances& advances) {
    // A unit's bits in a load of four, and what marks one that is not ASCII.
    constexpr unsigned kBits = 8 * sizeof(Unit);
    using Four = std::conditional_t<sizeof(Unit) == 1, std::uint32_t, std::uint64_t>;
    constexpr Four kNotAscii =
        static_cast<Four>(sizeof(Unit) == 1 ? 0x80808080 : 0xFF80FF80FF80FF80);
    const std::array<std::int32_t, 128>& ascii = advances.Ascii();
    Width added = 0;  // since the start, or the last tab or line break
    while (i < end) {
      // Four ASCII units at a time, the common case, while none is a tab or a break.
      while (end - i >= 4) {
        Four four;
        std::memcpy(&four, units + i, sizeof four);
        if ((four & kNotAscii) != 0) break;
        const std::int32_t a = ascii[four & 0x7F];
        const std::int32_t b = ascii[(four >> kBits) & 0x7F];
        const std::int32_t c = ascii[(four >> (2 * kBits)) & 0x7F];
        const std::int32_t d = ascii[(four >> (3 * kBits)) & 0x7F];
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
          if (breaks++ == 0) {
            head = line + added;
            head_tabs = tabs;
          }
          widest = std::max(widest, line + added);
          line = 0;
        }
        added = 0;
      } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(units[i + 1])) {
        const std::int32_t entry = advances.EntryOfCodePoint(PairOf(unit, units[i + 1]));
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

template <typename Unit>
Width TextGeometry::SumAdvances(const Unit* units, std::size_t count) {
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

// What the two halves of a long buffer read while they are summed at once:
// the advances learnt so far, shared and left as they are. A character
// whose advance is not learnt counts nothing and is noted, to be learnt
// afterwards on the thread that owns the table.
class TextGeometry::KnownAdvances {
 public:
  explicit KnownAdvances(const AdvanceTable& table) : table_(table) {}

  const std::array<std::int32_t, 128>& Ascii() const { return table_.Ascii(); }
  const std::int32_t* UnitEntries() const { return table_.UnitEntries(); }
  Width AfterTab(Width x) const { return table_.AfterTab(x); }
  std::int32_t LearnAscii(char16_t unit) {
    if (unit == u'\t' || unit == u'\r' || unit == u'\n') return -1;
    return NotLearnt(unit);
  }
  std::int32_t EntryOfUnit(char16_t unit) {
    const std::int32_t entry = table_.UnitEntries()[unit];
    return entry >= 0 ? entry : NotLearnt(unit);
  }
  std::int32_t EntryOfCodePoint(char32_t code_point) {
    if (code_point < 0x10000) return EntryOfUnit(static_cast<char16_t>(code_point));
    const std::int32_t entry = table_.KnownEntryOf(code_point);
    return entry >= 0 ? entry : NotLearnt(code_point);
  }

  bool Missed() const { return !missed_.empty(); }
  // The characters met whose advances were not learnt, each once.
  const std::vector<char32_t>& NotLearntYet() const { return missed_; }

 private:
  std::int32_t NotLearnt(char32_t code_point) {
    if (code_point < 0x10000) {
      std::uint64_t& word = bmp_seen_[code_point / 64];
      const std::uint64_t bit = std::uint64_t{1} << (code_point % 64);
      if ((word & bit) == 0) missed_.push_back(code_point);
      word |= bit;
    } else if (astral_seen_.insert(code_point).second) {
      missed_.push_back(code_point);
    }
    return 0;
  }

  const AdvanceTable& table_;
  std::vector<char32_t> missed_;
  std::array<std::uint64_t, 0x10000 / 64> bmp_seen_{};
  std::unordered_set<char32_t> astral_seen_;
};

// Half of a long buffer's strides, [next, last), summed on a thread of its
// own from scan; with where to go on from once the characters that it
// missed are learnt: from resume, with the scan as it was before it.
struct TextGeometry::HalfScan {
  HalfScan(std::size_t first, std::size_t end, const LineScan& sums_from, const LineScan& from)
      : next(first), last(end), base(sums_from), scan(from) {}

  std::size_t next;
  std::size_t last;
  LineScan base;  // the sums are counted from it
  LineScan scan;
  std::size_t resume = 0;
  LineScan before_resume;
  std::vector<char32_t> missed;
};

template <typename Advances>
void TextGeometry::ScanStride(const TextBuffer& buffer, std::size_t k, LineScan& scan,
                              Advances& advances, BufferSums& sums, const LineScan& base) {
  WithUnits(buffer, [&](const auto* units) {
    scan.Run(units, StrideStart(buffer, k), std::min((k + 1) * kStride, buffer.size), buffer.size,
             advances);
  });
  sums.sums[k + 1] = scan.total - base.total;
  sums.tabs[k + 1] = scan.tabs - base.tabs;
  sums.shaped[k + 1] = scan.shaped - base.shaped;
}

void TextGeometry::ScanHalf(const TextBuffer& buffer, const AdvanceTable& advances, HalfScan& half,
                            BufferSums& sums) {
  KnownAdvances known(advances);
  for (std::size_t k = half.next; k < half.last; ++k) {
    if (!known.Missed()) {
      half.resume = k;
      half.before_resume = half.scan;
    }
    ScanStride(buffer, k, half.scan, known, sums, half.base);
  }
  if (!known.Missed()) {
    half.resume = half.last;
    half.before_resume = half.scan;
  }
  half.missed = known.NotLearntYet();
}

// The strides of each half are summed with the advances learnt so far; a
// half that met characters not learnt yet is summed again from the first
// stride that did, once they are learnt. The second half's sums, counted
// from its own start, are then moved on by the first half's, and its scan
// appended, unless its first line holds a tab (whose width depends on where
// the line starts): then it is scanned again after the first.
void TextGeometry::SumInHalves(const TextBuffer& buffer, LineScan& scan, BufferSums& sums) {
  const std::size_t strides = (buffer.size + kStride - 1) / kStride;
  const LineScan base = scan;
  // Every ASCII advance, so that the halves never miss one.
  for (char16_t unit = 0; unit < 0x80; ++unit) {
    if (advances_.Ascii()[unit] < 0) advances_.LearnAscii(unit);
  }
  const std::size_t learning = std::min(kLearningUnits / kStride, strides);
  for (std::size_t k = 0; k < learning; ++k) ScanStride(buffer, k, scan, advances_, sums, base);
  const std::size_t middle = learning + (strides - learning) / 2;
  HalfScan first(learning, middle, base, scan);
  HalfScan second(middle, strides, LineScan{}, LineScan{});
  // Two rounds: the second has learnt all that the first missed.
  for (int round = 0; round < 2 && (first.next < first.last || second.next < second.last);
       ++round) {
    AtOnce(
        true, [&] { ScanHalf(buffer, advances_, second, sums); },
        [&] { ScanHalf(buffer, advances_, first, sums); });
    for (HalfScan* half : {&first, &second}) {
      for (const char32_t code_point : half->missed) advances_.EntryOfCodePoint(code_point);
      half->next = half->resume;
      half->scan = half->before_resume;
    }
  }
  for (HalfScan* half : {&first, &second}) {
    for (; half->next < half->last; ++half->next) {
      ScanStride(buffer, half->next, half->scan, advances_, sums, half->base);
    }
  }
  scan = first.scan;
  if (!second.scan.StartsWithoutTab()) {
    for (std::size_t k = middle; k < strides; ++k) {
      ScanStride(buffer, k, scan, advances_, sums, base);
    }
    return;
  }
  const LineScan moved = scan;
  for (std::size_t k = middle; k < strides; ++k) {
    sums.sums[k + 1] += moved.total - base.total;
    sums.tabs[k + 1] += moved.tabs - base.tabs;
    sums.shaped[k + 1] += moved.shaped - base.shaped;
  }
  scan.Append(second.scan);
}

const TextGeometry::BufferSums& TextGeometry::Sum(const std::shared_ptr<const TextBuffer>& buffer,
                                                  LineScan& scan) {
  ForgetDeadBuffers();
  const std::size_t strides = std::max<std::size_t>((buffer->size + kStride - 1) / kStride, 1);
  BufferSums fresh{buffer,
                   advances_.Generation(),
                   buffer->size,
                   std::vector<Width>(strides + 1),
                   std::vector<std::uint32_t>(strides + 1),
                   std::vector<std::uint32_t>(strides + 1)};
  if (buffer->size >= kTwoThreadUnits) {
    SumInHalves(*buffer, scan, fresh);
  } else {
    const LineScan base = scan;
    for (std::size_t k = 0; k < strides; ++k) ScanStride(*buffer, k, scan, advances_, fresh, base);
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
  const std::size_t start = StrideStart(buffer, block);
  Width width = sums[block];
  if (i > start) {
    width +=
        WithUnits(buffer, [&](const auto* units) { return SumAdvances(units + start, i - start); });
  }
  return width;
}

Width TextGeometry::WidthIn(const Piece& piece, std::size_t from, std::size_t to) {
  const std::size_t begin = piece.offset + from;
  const std::size_t end = piece.offset + to;
  if (end - begin <= 2 * kStride) {
    return WithUnits(*piece.buffer,
                     [&](const auto* units) { return SumAdvances(units + begin, end - begin); });
  }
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
    return WithUnits(buffer, [&](const auto* units) {
      while (i < stop && !IsMarked(units, i, buffer.size, marks)) ++i;
      return i;
    });
  };
  std::size_t i = piece.offset + from;
  if (end - i <= 2 * kStride) return scan(i, end) - piece.offset;
  // A mark near at hand is found before the counts are asked.
  const std::size_t near = scan(i, i + kNearMark);
  if (near < i + kNearMark) return near - piece.offset;
  i = near;
  // The counts tell whether there is a mark at all, and in which stride.
  const BufferSums& sums = SumsOf(piece.buffer);
  const auto counted = [&](std::size_t block) {
    return ((marks & kTabs) ? sums.tabs[block] : 0) + ((marks & kShaped) ? sums.shaped[block] : 0);
  };
  // The marks before unit at: a stride's count, and a scan of the rest; a
  // pair that straddles the stride's start is counted in the stride before.
  const auto before = [&](std::size_t at) {
    const std::size_t block = at / kStride;
    std::uint32_t count = counted(block);
    WithUnits(buffer, [&](const auto* units) {
      for (std::size_t k = StrideStart(buffer, block); k < at; ++k)
        count += IsMarked(units, k, buffer.size, marks);
    });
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
        found = WithUnits(*piece.buffer, [&](const auto* buffer_units) {
          const auto* units = buffer_units + piece.offset;
          std::size_t low = start;
          if (count > 2 * kStride) {
            std::size_t high = start + count;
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
  LineScan scan;
  text.ForEachPiece(from, to - from,
                    [&](const Piece& piece, std::size_t start, std::size_t count, Position) {
                      WithUnits(*piece.buffer, [&](const auto* units) {
                        scan.Run(units + piece.offset + start, 0, count, count, advances_);
                      });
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
          WithUnits(*piece.buffer, [&](const auto* units) {
            scan.Run(units + piece.offset + from, 0, count, count, advances_);
          });
        }
        return true;
      });
  return std::max(scan.widest, scan.line);
}

}  // namespace corvuna::textview
