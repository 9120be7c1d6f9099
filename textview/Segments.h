// Where graphemes and words meet, by the rules of UAX #29 (extended
// grapheme clusters, and word boundaries with starts of words marked), read
// from the view's own Unicode tables: a platform whose system finds them
// otherwise, or wrongly, answers the view with these, so that every box
// steps through text alike. A lone surrogate is a character of its own.
#pragma once

#include <string_view>
#include <vector>

#include "textview/Platform.h"

namespace corvuna::textview {

// The boundaries of text, its start and end among them, in order; a word
// boundary starts an item where a letter or a number follows it.
std::vector<Boundary> GraphemeBoundaries(std::u16string_view text);
std::vector<Boundary> WordBoundaries(std::u16string_view text);

}  // namespace corvuna::textview
