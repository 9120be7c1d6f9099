// TextGeometry's one pass over text, which both its queries and its sums
// make: a part of TextGeometry.cpp and WidthSums.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "text/PieceTable.h"
#include "textview/AdvanceTable.h"
#include "textview/Characters.h"

namespace corvuna::textview {

using text::TextBuffer;

// How many units a stride of the width sums holds.
inline constexpr std::size_t kStride = 512;

// Calls f with the buffer's units, of the width it holds them in.
template <typename F>
inline decltype(auto) WithUnits(const TextBuffer& buffer, F&& f) {
  if (buffer.latin1 != nullptr) return f(buffer.latin1);
  return f(buffer.data);
}

// One pass over text: the advances added up (tabs counting nothing), the
// tabs and characters shaped with their neighbours counted, and the widest
// line, a line's width starting again after each CR or LF and going on to
// the next tab stop at each tab.
struct LineScan {
  Width total = 0;
  std::uint32_t tabs = 0;
  std::uint32_t shaped = 0;
  Width line = 0;
  Width widest = 0;
  // The line breaks met, and the width and tabs before the first of them.
  std::uint32_t breaks = 0;
  Width head = 0;
  std::uint32_t head_tabs = 0;
  // When the tabs counted reach watched_tabs: the total, and the line's x
  // after that tab.
  std::uint32_t watched_tabs = 0;
  Width watched_total = 0;
  Width watched_line = 0;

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
          if (tabs == watched_tabs) {
            watched_total = total;
            watched_line = line;
          }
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

// Where stride k of a buffer starts: a pair across the stride's start
// belongs to the stride before.
inline std::size_t StrideStart(const TextBuffer& buffer, std::size_t k) {
  std::size_t start = k * kStride;
  if (buffer.data != nullptr && start > 0 && start < buffer.size &&
      IsLowSurrogate(buffer.data[start]) && IsHighSurrogate(buffer.data[start - 1])) {
    ++start;
  }
  return start;
}

}  // namespace corvuna::textview
