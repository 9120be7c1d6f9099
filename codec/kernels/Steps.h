// The per-unit steps that every kernel shares: encoding one byte or one code
// point, counting one code point, and decoding escapes into UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "codec/Exception.h"
#include "codec/UURIEncode.h"
#include "codec/kernels/Kernels.h"
#include "codec/kernels/Tables.h"

namespace corvuna::kernels {

constexpr char16_t kReplacement = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The output of one byte: its character, or its escape. Writes exactly.
inline char16_t* PutByte(std::uint8_t byte, const EncodeSteps& steps, char16_t* out) {
  const std::uint64_t step = steps[byte];
  out[0] = static_cast<char16_t>(step);
  if ((step >> 48) == 3) {
    out[1] = static_cast<char16_t>(step >> 16);
    out[2] = static_cast<char16_t>(step >> 32);
  }
  return out + (step >> 48);
}

// The same without a branch; writes four units, so needs room for four.
inline char16_t* PutByteWide(std::uint8_t byte, const EncodeSteps& steps, char16_t* out) {
  const std::uint64_t step = steps[byte];
  std::memcpy(out, &step, sizeof step);
  return out + (step >> 48);
}

// The code point at text[i] (two units for a pair, U+FFFD for a lone
// surrogate); sets next to where the following one starts.
inline char32_t CodePointAt(const char16_t* text, std::size_t i, std::size_t size,
                            std::size_t& next) {
  const char32_t unit = text[i];
  next = i + 1;
  if (!IsSurrogate(unit)) return unit;
  if (IsHighSurrogate(unit) && next < size && IsLowSurrogate(text[next])) {
    ++next;
    return 0x10000 + ((unit - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
  }
  return kReplacement;
}

// Writes the UTF-8 form of text[i, end) (a pair at the end taken whole)
// into bytes, which has room for three bytes a unit; returns where the text
// stopped and sets length to the number of bytes.
inline std::size_t ToUtf8(const char16_t* text, std::size_t i, std::size_t end, std::size_t size,
                          std::uint8_t* bytes, std::size_t& length) {
  std::uint8_t* b = bytes;
  while (i < end) {
    const char32_t cp = CodePointAt(text, i, size, i);
    if (cp < 0x80) {
      *b++ = static_cast<std::uint8_t>(cp);
    } else if (cp < 0x800) {
      b[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
      b[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
      b += 2;
    } else if (cp < 0x10000) {
      b[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
      b[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      b[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
      b += 3;
    } else {
      b[0] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
      b[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      b[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      b[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
      b += 4;
    }
  }
  length = static_cast<std::size_t>(b - bytes);
  return i;
}

// Encodes the code point at text[i] through its UTF-8 bytes and returns
// where the next one starts. Writes exactly.
inline std::size_t EncodeCodePoint(const char16_t* text, std::size_t i, std::size_t size,
                                   const EncodeSteps& steps, char16_t*& out) {
  std::uint8_t bytes[4];
  std::size_t length = 0;
  const std::size_t next = ToUtf8(text, i, i + 1, size, bytes, length);
  for (std::size_t k = 0; k < length; ++k) out = PutByte(bytes[k], steps, out);
  return next;
}

// Counts the code point at text[i]; returns where the next one starts.
inline std::size_t CountCodePoint(const char16_t* text, std::size_t i, std::size_t size, bool form,
                                  TextCounts& counts) {
  const char16_t unit = text[i];
  if (unit < 0x80) {
    counts.ascii_escapes +=
        !IsUnreserved(static_cast<std::uint8_t>(unit)) && !(form && unit == ' ');
  } else if (unit < 0x800) {
    ++counts.two_byte;
  } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
    ++counts.pairs;
    return i + 2;
  } else {
    ++counts.three_byte;
  }
  return i + 1;
}

[[noreturn]] inline void ThrowInvalidEscape() {
  throw EConvertError(std::string(kInvalidEscapeMessage));
}

// Decoding writes here: literal text goes through as it is (a lone surrogate
// as U+FFFD), and escaped bytes are read as UTF-8, each maximal ill-formed
// part becoming one U+FFFD. A literal character is always a whole UTF-8
// sequence of its own, so it only ever ends a sequence that escapes began.
class DecodeSink {
 public:
  explicit DecodeSink(char16_t* out) : out_(out) {}

  bool Idle() const { return needed_ == 0; }
  char16_t*& Out() { return out_; }

  // The unit at text[i] is not "%": writes it (with its low surrogate, for a
  // pair) and returns where the next unit starts.
  std::size_t Literal(const char16_t* text, std::size_t i, std::size_t size) {
    EndSequence();
    const char16_t unit = text[i];
    if (!IsSurrogate(unit)) {
      *out_++ = unit;
      return i + 1;
    }
    if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
      *out_++ = unit;
      *out_++ = text[i + 1];
      return i + 2;
    }
    *out_++ = kReplacement;
    return i + 1;
  }

  // text[i] is "%": decodes the escape and returns where the next unit starts.
  std::size_t Escape(const char16_t* text, std::size_t i, std::size_t size) {
    if (size - i < 3) ThrowInvalidEscape();
    const char16_t high = text[i + 1];
    const char16_t low = text[i + 2];
    if (high >= 0x80 || low >= 0x80) ThrowInvalidEscape();
    const int high_value = kHexValue[high];
    const int low_value = kHexValue[low];
    if ((high_value | low_value) < 0) ThrowInvalidEscape();
    const int value = high_value * 16 + low_value;
    if (value < 0x80 && needed_ == 0) {
      *out_++ = static_cast<char16_t>(value);  // the common case: an ASCII character
    } else {
      Byte(static_cast<std::uint8_t>(value));
    }
    return i + 3;
  }

  // Decodes text[i, end) (and the rest of an escape or pair that starts
  // before end); returns where it stopped.
  std::size_t Units(const char16_t* text, std::size_t i, std::size_t end, std::size_t size) {
    while (i < end) {
      const char16_t unit = text[i];
      if (unit != u'%' && !IsSurrogate(unit) && needed_ == 0) {
        *out_++ = unit;
        ++i;
      } else {
        i = unit == u'%' ? Escape(text, i, size) : Literal(text, i, size);
      }
    }
    return i;
  }

  // Reads bytes as UTF-8 (as if each were escaped).
  void Bytes(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(bytes[i]);
  }

  char16_t* Finish() {
    EndSequence();
    return out_;
  }

 private:
  void EndSequence() {
    if (needed_ != 0) {
      needed_ = 0;
      *out_++ = kReplacement;
    }
  }

  void Byte(std::uint8_t byte) {
    if (needed_ != 0) {
      if (byte >= lower_ && byte <= upper_) {
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        lower_ = 0x80;
        upper_ = 0xBF;
        if (--needed_ == 0) Put(code_point_);
        return;
      }
      EndSequence();  // cut short: the byte starts afresh
    }
    if (byte < 0x80) {
      *out_++ = byte;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      Begin(1, byte & 0x1F, 0x80, 0xBF);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      Begin(2, byte & 0x0F, byte == 0xE0 ? 0xA0 : 0x80, byte == 0xED ? 0x9F : 0xBF);
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      Begin(3, byte & 0x07, byte == 0xF0 ? 0x90 : 0x80, byte == 0xF4 ? 0x8F : 0xBF);
    } else {
      *out_++ = kReplacement;
    }
  }

  // The bounds of the first continuation byte exclude overlong forms,
  // surrogates and code points above U+10FFFF.
  void Begin(int needed, char32_t bits, std::uint8_t lower, std::uint8_t upper) {
    needed_ = needed;
    code_point_ = bits;
    lower_ = lower;
    upper_ = upper;
  }

  void Put(char32_t cp) {
    if (cp >= 0x10000) {
      *out_++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out_++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out_++ = static_cast<char16_t>(cp);
    }
  }

  char16_t* out_;
  int needed_ = 0;
  char32_t code_point_ = 0;
  std::uint8_t lower_ = 0x80;
  std::uint8_t upper_ = 0xBF;
};

}  // namespace corvuna::kernels
