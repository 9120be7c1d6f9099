// The advance of each character in the box's font, asked of the platform
// once per character and kept, with whether the character is shaped with
// its neighbours; and where a tab ends. Widths are in 1/64 pixel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "textview/Units.h"

namespace corvuna::textview {

// The advance of every character, asked of the view once per character.
class AdvanceTable {
 public:
  using Measure = std::function<std::int32_t(char32_t code_point)>;

  // Starts over with another measure (another font) and another distance
  // between tab stops: every width changes.
  void Reset(Measure measure, Width tab_distance);
  std::uint64_t Generation() const { return generation_; }
  Width TabDistance() const { return tab_distance_; }
  // Where a tab at x ends: the next tab stop after x, as Qt's boxes find
  // it, by x over the distance in 1/64, rounded; so a tab within 1/128 of
  // a distance before a stop reaches the one after it.
  Width AfterTab(Width x) const {
    const Width sixty_fourths = (x * 128 + tab_distance_) / (2 * tab_distance_);
    return (sixty_fourths / 64 + 1) * tab_distance_;
  }

  // A unit's own advance: a lone surrogate's, or a BMP character's.
  std::int32_t OfUnit(char16_t unit) { return EntryOfUnit(unit) & kAdvanceBits; }
  // The same with kShapedBit set for a character shaped with its
  // neighbours: one lookup for both, as a scan wants them.
  static constexpr std::int32_t kShapedBit = 1 << 30;
  static constexpr std::int32_t kAdvanceBits = kShapedBit - 1;
  std::int32_t EntryOfUnit(char16_t unit) {
    const std::int32_t entry = bmp_[unit];
    return entry >= 0 ? entry : Learn(unit);
  }
  std::int32_t OfCodePoint(char32_t code_point) {
    return EntryOfCodePoint(code_point) & kAdvanceBits;
  }
  // The same with kShapedBit, for any code point. Characters beyond the
  // BMP (emoji, most often) are looked up in a small table of the recent
  // ones before the map of all.
  std::int32_t EntryOfCodePoint(char32_t code_point);
  // The entry of a character beyond the BMP if it has been learnt, else -1.
  // Changes nothing, so that threads may ask at once.
  std::int32_t KnownEntryOf(char32_t code_point) const;
  // The entries of every BMP unit, as EntryOfUnit gives them, -1 where not
  // learnt yet.
  const std::int32_t* UnitEntries() const { return bmp_.data(); }
  // The ASCII advances learnt so far, -1 where not yet; tab, CR and LF stay
  // -1. Learning them when first met keeps a font change from asking the
  // font for all 128 (a box at start-up meets a few).
  const std::array<std::int32_t, 128>& Ascii() const { return ascii_; }
  // A character's advance learnt into Ascii(); -1 for tab, CR and LF.
  std::int32_t LearnAscii(char16_t unit);

 private:
  std::int32_t Learn(char16_t unit);

  Measure measure_;
  Width tab_distance_ = Width{80} * 64;
  std::array<std::int32_t, 128> ascii_{};
  std::vector<std::int32_t> bmp_ = std::vector<std::int32_t>(0x10000, -1);
  std::unordered_map<char32_t, std::int32_t> astral_;
  struct RecentAstral {
    char32_t code_point = 0;  // never one beyond the BMP: an empty slot
    std::int32_t entry = 0;
  };
  std::array<RecentAstral, 256> recent_astral_{};  // by the code point's low bits
  std::uint64_t generation_ = 0;
};

}  // namespace corvuna::textview
