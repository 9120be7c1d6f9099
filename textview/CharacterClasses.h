// What a line's layout needs to know of a character without a font: whether
// its drawn width can depend on the characters around it. Such characters
// are measured in their context; all others are as wide as they are alone,
// so that a stretch of them is as wide as the sum of their widths.
#pragma once

namespace corvuna::textview {

// Combining marks, joiners, variation selectors, emoji modifiers, flags and
// tags, and the letters of the scripts whose shapes join or reorder (Arabic
// and its neighbours, the Indic and South-East Asian scripts, Hangul
// jamo). The ranges are whole blocks, generously: a character counted here
// costs a measurement, never a different drawing.
constexpr bool ShapesWithNeighbours(char32_t c) {
  if (c < 0x0300) return false;
  if (c < 0x0370) return true;                  // combining diacritical marks
  if (c >= 0x0483 && c <= 0x0489) return true;  // Cyrillic combining marks
  if (c >= 0x0591 && c <= 0x05C7) return true;  // Hebrew points and accents
  if (c >= 0x0600 && c <= 0x08FF) return true;  // Arabic, Syriac, Thaana, NKo, ...
  if (c >= 0x0900 && c <= 0x0DFF) return true;  // Devanagari to Sinhala
  if (c >= 0x0E00 && c <= 0x0FFF) return true;  // Thai, Lao, Tibetan
  if (c >= 0x1000 && c <= 0x109F) return true;  // Myanmar
  if (c >= 0x1100 && c <= 0x11FF) return true;  // Hangul jamo
  if (c >= 0x1700 && c <= 0x18AF) return true;  // Philippine scripts, Khmer, Mongolian
  if (c >= 0x1900 && c <= 0x1CFF) return true;  // Limbu to Vedic extensions
  if (c >= 0x1DC0 && c <= 0x1DFF) return true;  // combining diacritical marks supplement
  if (c >= 0x200C && c <= 0x200D) return true;  // zero-width non-joiner and joiner
  if (c >= 0x20D0 && c <= 0x20FF) return true;  // combining marks for symbols
  if (c >= 0x2CEF && c <= 0x2CF1) return true;  // Coptic combining marks
  if (c >= 0x2DE0 && c <= 0x2DFF) return true;  // Cyrillic extended-A
  if (c >= 0x302A && c <= 0x302F) return true;  // ideographic tone marks
  if (c >= 0x3099 && c <= 0x309A) return true;  // kana voicing marks
  if (c >= 0xA66F && c <= 0xA6F1) return true;  // Cyrillic extended-B, Bamum marks
  if (c >= 0xA800 && c <= 0xABFF) return true;  // Syloti Nagri to Meetei Mayek
  if (c >= 0xD7B0 && c <= 0xD7FF) return true;  // Hangul jamo extended-B
  if (c >= 0xFB1D && c <= 0xFDFF) return true;  // Hebrew and Arabic presentation forms
  if (c >= 0xFE00 && c <= 0xFE0F) return true;  // variation selectors
  if (c >= 0xFE20 && c <= 0xFE2F) return true;  // combining half marks
  if (c >= 0xFE70 && c <= 0xFEFE) return true;  // Arabic presentation forms-B
  if (c < 0x10000) return false;
  if (c >= 0x1F1E6 && c <= 0x1F1FF) return true;   // regional indicators: flags
  if (c >= 0x1F3FB && c <= 0x1F3FF) return true;   // emoji skin tones
  if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // symbols and emoji
  if (c >= 0x20000 && c <= 0x3FFFF) return false;  // CJK ideographs
  return true;  // the other supplementary scripts, tags, variation selectors
}

// The same for a unit of the BMP, by a table: one lookup.
bool ShapesWithNeighboursBmp(char16_t unit);

}  // namespace corvuna::textview
