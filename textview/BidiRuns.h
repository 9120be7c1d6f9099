// Where a stretch of a line is drawn right to left: the runs of characters
// that the Unicode bidirectional algorithm (UAX #9) raises above the
// paragraph's level in a left-to-right paragraph, as the text engines' layouts
// resolve it (bracket pairs, numbers and their separators, tabs and the spaces
// before them back at the paragraph's level). A run is drawn reversed as a
// whole, with the numbers in it left to right; the text outside the runs
// keeps its own order. The display text holds no explicit embeddings (they
// are shown as marks), so these are the only levels there are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/TextDocument.h"

namespace corvuna::textview {

// What follows a stretch: a left-to-right letter, a right-to-left one, or
// its line's end.
enum class StretchEnd { kLeftToRight, kRightToLeft, kLineEnd };

// The level of each unit of display, the text of a stretch that starts
// after a left-to-right letter, at its line's start or with a letter of
// either direction, and is followed by end: 0 for the paragraph's order, 1
// for right to left, 2 for a number among right-to-left text.
std::vector<std::uint8_t> BidiLevels(std::u16string_view display, StretchEnd end);

// The runs that levels draw reversed, each as a whole: the stretches above
// level 0 that hold a right-to-left character.
std::vector<text::Span> RightToLeftRuns(const std::vector<std::uint8_t>& levels);

}  // namespace corvuna::textview
