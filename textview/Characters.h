// What the view asks of a character, in one place: UTF-16's pairs, and the
// kinds of character that decide where a line may be cut and how it is
// ordered. Properties come from Unicode.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "codec/kernels/Utf8Codec.h"
#include "textview/CharacterClasses.h"
#include "textview/Unicode.h"

namespace corvuna::textview {

using kernels::IsHighSurrogate;
using kernels::IsLowSurrogate;
using kernels::IsSurrogate;

constexpr char32_t PairOf(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// Whether text[i - 1] and text[i] are the two halves of a pair.
constexpr bool InsidePair(std::u16string_view text, std::size_t i) {
  return i > 0 && i < text.size() && IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1]);
}

// The character that starts at text[i]: a pair's code point, or the unit
// itself (a lone surrogate too).
constexpr char32_t CharacterAt(std::u16string_view text, std::size_t i) {
  if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    return PairOf(text[i], text[i + 1]);
  }
  return text[i];
}

// The character that ends before text[i].
constexpr char32_t CharacterBefore(std::u16string_view text, std::size_t i) {
  if (i >= 2 && IsLowSurrogate(text[i - 1]) && IsHighSurrogate(text[i - 2])) {
    return PairOf(text[i - 2], text[i - 1]);
  }
  return text[i - 1];
}

// A letter of either direction: what the bidirectional rules look back to.
inline bool IsLetter(char32_t c) {
  const BidiClass bidi = BidiClassOf(c);
  return bidi == BidiClass::kL || bidi == BidiClass::kR || bidi == BidiClass::kAL;
}

inline bool IsRightToLeftLetter(char32_t c) {
  const BidiClass bidi = BidiClassOf(c);
  return bidi == BidiClass::kR || bidi == BidiClass::kAL;
}

// Marks, joiners, variation selectors, tags and emoji modifiers: what
// attaches to the character before it, a space included.
inline bool AttachesToPrevious(char32_t c) {
  const Category category = CategoryOf(c);
  return category == Category::kMn || category == Category::kMc || category == Category::kMe ||
         category == Category::kCf || (c >= 0x1F3FB && c <= 0x1F3FF);
}

// An opening or a closing bracket as the bidirectional rules pair them:
// one that has a mirrored form.
inline bool IsOpeningBracket(char32_t c) {
  return CategoryOf(c) == Category::kPs && MirroredOf(c) != c;
}
inline bool IsClosingBracket(char32_t c) {
  return CategoryOf(c) == Category::kPe && MirroredOf(c) != c;
}

// Marks of the three strong directions; they draw nothing.
inline constexpr char16_t kLeftToRightMark = u'\u200E';
inline constexpr char16_t kRightToLeftMark = u'\u200F';
inline constexpr char16_t kArabicLetterMark = u'\u061C';

// A left-to-right letter of a script of its own, whose width is its own.
inline bool IsPlainLeftToRight(char32_t c) {
  return BidiClassOf(c) == BidiClass::kL && !ShapesWithNeighbours(c) && HasOwnScript(c);
}

}  // namespace corvuna::textview
