/*
 * Replaces characters that would not show, one UTF-16 unit for one, so that an index into the
 * displayed text is also an index into the original. LineLayouts counts on this when it turns
 * positions into layout indices.
 */
#include "textview/DisplayText.h"

#include "textview/Characters.h"

namespace corvuna::textview {
namespace {

bool IsLineSeparatorMark(char32_t c) { return c == 0x2028 || c == 0x2029 || c == 0x85; }

// Characters that draw nothing, or that would reorder the text around them.
bool IsInvisible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x00AD || c == 0x061C || c == 0x180E || c == 0x200B ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

char16_t MarkFor(char16_t unit) {
  // The control pictures lie in the order of the controls: 0x07 becomes 0x2407.
  if (unit < 0x20 && unit != u'\t') return static_cast<char16_t>(0x2400 + unit);  // ␀ ␁ …
  if (unit == 0x7F) return 0x2421;                                                // ␡
  if (IsSurrogate(unit)) return 0xFFFD;                                           // lone half
  // Tested before IsInvisible, whose range 0x80 to 0x9F also holds 0x85 and would give it the box.
  if (IsLineSeparatorMark(unit)) return 0x21B5;                                   // ↵
  if (IsInvisible(unit)) return 0x25AF;                                           // ▯
  return 0;
}

std::u16string DisplayText(std::u16string_view text) {
  std::u16string display(text);
  for (std::size_t i = 0; i < display.size(); ++i) {
    const char16_t unit = display[i];
    if (IsHighSurrogate(unit) && i + 1 < display.size() && IsLowSurrogate(display[i + 1])) {
      // Skips the low half too, since MarkFor would take either half for a lone one.
      ++i;
    } else if (const char16_t mark = MarkFor(unit)) {
      display[i] = mark;
    }
  }
  return display;
}

}  // namespace corvuna::textview
