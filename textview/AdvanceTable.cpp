/*
 * Fills the width tables lazily: an entry of -1 in the BMP table means not asked yet, and Learn or
 * EntryOfCodePoint asks the measure once and stores the advance together with the shaping bit.
 * Reset has to empty every table together, since all of them hold widths of one font.
 */
#include "textview/AdvanceTable.h"

#include <algorithm>

#include "textview/CharacterClasses.h"

namespace corvuna::textview {

void AdvanceTable::Reset(Measure measure, Width tab_distance) {
  measure_ = std::move(measure);
  // AfterTab divides by this distance, so it is kept at 1 or more.
  tab_distance_ = std::max<Width>(tab_distance, 1);
  std::fill(bmp_.begin(), bmp_.end(), -1);
  astral_.clear();
  recent_astral_.fill({});
  ++generation_;
  ascii_.fill(-1);
  // A tab's entry counts as known, so EntryOfUnit never measures it.
  bmp_[u'\t'] = 0;
}

std::int32_t AdvanceTable::LearnAscii(char16_t unit) {
  if (unit == u'\t' || unit == u'\r' || unit == u'\n') return -1;
  ascii_[unit] = Learn(unit) & kAdvanceBits;
  return ascii_[unit];
}

std::int32_t AdvanceTable::Learn(char16_t unit) {
  // The clamp keeps the entry from going negative, which would read as not learnt, and leaves bit
  // 30 free for kShapedBit.
  const std::int32_t advance = std::clamp(measure_ ? measure_(unit) : 0, 0, kAdvanceBits);
  bmp_[unit] = advance | (ShapesWithNeighboursBmp(unit) ? kShapedBit : 0);
  return bmp_[unit];
}

std::int32_t AdvanceTable::EntryOfCodePoint(char32_t code_point) {
  if (code_point < 0x10000) return EntryOfUnit(static_cast<char16_t>(code_point));
  // U+1F600 and U+1F500 share slot 0 and displace each other here, while the map keeps both.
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

}  // namespace corvuna::textview
