// What a line shows for its text: characters that would draw nothing, or
// that would reorder the text around them, are drawn as visible marks in
// their place (the text keeps them). The layouts and the bidirectional
// order are made from this text.
#pragma once

#include <string>
#include <string_view>

namespace corvuna::textview {

// What stands on screen for a code unit that is not half of a pair; 0 for
// the unit itself.
char16_t MarkFor(char16_t unit);

// text as drawn: invisible characters as their marks.
std::u16string DisplayText(std::u16string_view text);

}  // namespace corvuna::textview
