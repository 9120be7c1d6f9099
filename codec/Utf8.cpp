#include "codec/Utf8.h"

#include <cstdint>

#include "codec/Length.h"

namespace corvuna {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Calls emit(code_point) for each code point of the text, from first to last;
// a lone surrogate is given as U+FFFD.
template <typename Emit>
void ForEachCodePoint(std::u16string_view text, Emit emit) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t unit = text[i];
    if (!IsSurrogate(unit)) {
      emit(unit);
    } else if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      emit(0x10000 + ((unit - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    } else {
      emit(kReplacement);
    }
  }
}

constexpr std::size_t Utf8Length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < 0x10000) return 3;
  return 4;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  // Each code unit takes at least one byte; count what the others add.
  std::size_t extra = 0;
  ForEachCodePoint(text, [&extra](char32_t code_point) {
    // A pair's two units are already counted once each.
    extra += code_point >= 0x10000 ? 2 : Utf8Length(code_point) - 1;
  });
  std::string bytes(CheckedLength(text.size(), extra, 1, std::string().max_size()), '\0');

  char* out = bytes.data();
  auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
  ForEachCodePoint(text, [&put](char32_t cp) {
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | (cp >> 6));
      put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | (cp >> 12));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | (cp >> 18));
      put(0x80 | ((cp >> 12) & 0x3F));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    }
  });
  return bytes;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  // Every byte gives at most one code unit (four bytes give two), so the
  // byte count bounds the result.
  std::u16string text(bytes.size(), u'\0');
  char16_t* out = text.data();
  const std::size_t n = bytes.size();
  auto byte_at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };

  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = byte_at(i);
    if (lead < 0x80) {
      *out++ = lead;
      ++i;
      continue;
    }
    // The bounds of the first continuation byte exclude overlong forms,
    // surrogates and code points above U+10FFFF.
    std::size_t needed = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      *out++ = static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t taken = 0;
    while (taken < needed && j < n && byte_at(j) >= lower && byte_at(j) <= upper) {
      cp = (cp << 6) | (byte_at(j) & 0x3F);
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++taken;
    }
    // A sequence cut short is one replacement; the byte that cut it starts afresh.
    if (taken < needed) {
      *out++ = static_cast<char16_t>(kReplacement);
    } else if (cp >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
    i = j;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace corvuna
