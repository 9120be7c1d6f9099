// The per-unit steps that every kernel shares: escaping one byte or one code
// point, counting one code point, and decoding text with escapes into UTF-16.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/kernels/Kernels.h"
#include "codec/kernels/Tables.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna::kernels {

// The output of one byte: its character, or its escape. Writes exactly.
inline char16_t* EscapeByte(std::uint8_t byte, const ByteEscapes& escapes, char16_t* out) {
  const std::uint64_t escape = escapes[byte];
  out[0] = static_cast<char16_t>(escape);
  if (EscapedSize(escape) == 3) {
    out[1] = static_cast<char16_t>(escape >> 16);
    out[2] = static_cast<char16_t>(escape >> 32);
  }
  return out + EscapedSize(escape);
}

// The same without a branch; writes four units, so needs room for four.
inline char16_t* EscapeByteWide(std::uint8_t byte, const ByteEscapes& escapes, char16_t* out) {
  const std::uint64_t escape = escapes[byte];
  std::memcpy(out, &escape, sizeof escape);
  return out + EscapedSize(escape);
}

// A byte's character or escape, as bytes; writes four, so needs room for four.
inline char* EscapeByteWide(std::uint8_t byte, const ByteEscapes8& escapes, char* out) {
  const std::uint32_t escape = escapes[byte];
  std::memcpy(out, &escape, sizeof escape);
  return out + (escape >> 24);
}

// The same, writing exactly.
inline char* EscapeByte(std::uint8_t byte, const ByteEscapes8& escapes, char* out) {
  const std::uint32_t escape = escapes[byte];
  out[0] = static_cast<char>(escape);
  if ((escape >> 24) == 3) {
    out[1] = static_cast<char>(escape >> 8);
    out[2] = static_cast<char>(escape >> 16);
  }
  return out + (escape >> 24);
}

// The escape whose "%" is at bytes[i], of size bytes: its byte, or -1 when
// it is malformed, or -2 when the bytes end before it is whole and what is
// there may still begin one.
inline int UnescapeByte(const unsigned char* bytes, std::size_t i, std::size_t size) {
  const auto digit = [](unsigned char c) { return c < 0x80 ? int{kHexValue[c]} : -1; };
  const std::size_t left = size - i - 1;
  const int high = left >= 1 ? digit(bytes[i + 1]) : -2;
  const int low = left >= 2 ? digit(bytes[i + 2]) : -2;
  if (high == -1 || low == -1) return -1;
  if (high == -2 || low == -2) return -2;
  return high * 16 + low;
}

// Decodes bytes[i, size) into out, where the decoding's first byte is at
// start; the steps every kernel's byte decoder ends with.
inline DecodeResult DecodeBytesFrom(const unsigned char* bytes, std::size_t i, std::size_t size,
                                    bool last, unsigned char* out, const unsigned char* start) {
  // Between escapes close together, a few bytes copied one by one cost
  // less than a search.
  constexpr std::size_t kCopiedByHand = 8;
  while (i < size) {
    const std::size_t by_hand_end = i + std::min(kCopiedByHand, size - i);
    while (i < by_hand_end && bytes[i] != '%') *out++ = bytes[i++];
    if (i == by_hand_end && i < size) {
      const void* percent = std::memchr(bytes + i, '%', size - i);
      const std::size_t run =
          (percent != nullptr
               ? static_cast<std::size_t>(static_cast<const unsigned char*>(percent) - bytes)
               : size) -
          i;
      std::memcpy(out, bytes + i, run);
      out += run;
      i += run;
    }
    while (i < size && bytes[i] == '%') {
      const int value = UnescapeByte(bytes, i, size);
      if (value < 0) {
        const auto status =
            value == -2 && !last ? DecodeStatus::kCutShort : DecodeStatus::kBadEscape;
        return {status, i, static_cast<std::size_t>(out - start)};
      }
      *out++ = static_cast<unsigned char>(value);
      i += 3;
    }
  }
  return {DecodeStatus::kDecoded, size, static_cast<std::size_t>(out - start)};
}

// Counts the escapes of bytes[i, size), where no escape starts before i and
// ends after it, onto escapes, as count_ascii_escapes does.
inline std::size_t CountAsciiEscapesFrom(const unsigned char* bytes, std::size_t i,
                                         std::size_t size, std::size_t escapes) {
  while (i < size) {
    const void* percent = std::memchr(bytes + i, '%', size - i);
    if (percent == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(percent) - bytes);
    const bool ascii = size - i >= 3 && bytes[i + 1] >= '0' && bytes[i + 1] <= '7' &&
                       bytes[i + 2] < 0x80 && kHexValue[bytes[i + 2]] >= 0;
    if (!ascii) return kNotAsciiEscapes;
    ++escapes;
    i += 3;
  }
  return escapes;
}

// Escapes the code point at text[i] through its UTF-8 bytes and returns
// where the next one starts. Writes exactly.
inline std::size_t EscapeCodePoint(const char16_t* text, std::size_t i, std::size_t size,
                                   const ByteEscapes& escapes, char16_t*& out) {
  std::uint8_t bytes[4];
  std::size_t next = i;
  const std::uint8_t* end = WriteUtf8(CodePointAt(text, i, size, next), bytes);
  for (const std::uint8_t* b = bytes; b != end; ++b) out = EscapeByte(*b, escapes, out);
  return next;
}

// Counts the code point at text[i]; returns where the next one starts.
inline std::size_t CountCodePoint(const char16_t* text, std::size_t i, std::size_t size,
                                  SpaceAs space, TextCounts& counts) {
  const char16_t unit = text[i];
  if (unit < 0x80) {
    counts.ascii_escapes +=
        !IsUnreserved(static_cast<std::uint8_t>(unit)) && !(space == SpaceAs::kPlus && unit == ' ');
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

// Decodes text with escapes: literal text goes through as it is (a lone
// surrogate as U+FFFD), and escaped bytes are read as UTF-8. A literal
// character is always a whole UTF-8 sequence of its own, so it only ever ends
// a sequence that escapes began.
class PercentDecoder {
 public:
  explicit PercentDecoder(char16_t* out) : utf8_(out) {}

  // Nothing pending: the next unit can be copied as it is, unless it is "%"
  // or a surrogate.
  bool Idle() const { return utf8_.Idle(); }
  char16_t*& Out() { return utf8_.Out(); }
  bool Failed() const { return failed_; }

  // Decodes text[i, end) (and the rest of an escape or pair that starts
  // before end); returns where it stopped: there, or, once Failed(), at the
  // bad "%".
  std::size_t DecodeRange(const char16_t* text, std::size_t i, std::size_t end, std::size_t size) {
    char16_t*& out = Out();
    while (i < end) {
      const char16_t unit = text[i];
      if (unit != u'%' && !IsSurrogate(unit) && Idle()) {
        *out++ = unit;
        ++i;
      } else if (unit != u'%') {
        i = Literal(text, i, size);
      } else if (!Escape(text, i, size)) {
        failed_ = true;
        return i;
      } else {
        i += 3;
      }
    }
    return i;
  }

  // Bytes that escapes stood for, read as UTF-8.
  void Utf8Bytes(const unsigned char* bytes, std::size_t size) { utf8_.Bytes(bytes, size); }

  char16_t* Finish() { return utf8_.Finish(); }

 private:
  // The unit at text[i] is not "%": writes it (with its low surrogate, for a
  // pair) and returns where the next unit starts.
  std::size_t Literal(const char16_t* text, std::size_t i, std::size_t size) {
    utf8_.EndSequence();
    char16_t*& out = Out();
    const char16_t unit = text[i];
    if (!IsSurrogate(unit)) {
      *out++ = unit;
      return i + 1;
    }
    if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
      *out++ = unit;
      *out++ = text[i + 1];
      return i + 2;
    }
    *out++ = kReplacement;
    return i + 1;
  }

  // text[i] is "%": decodes its escape, or returns false when it is not
  // followed by two hex digits.
  bool Escape(const char16_t* text, std::size_t i, std::size_t size) {
    if (size - i < 3) return false;
    const char16_t high = text[i + 1];
    const char16_t low = text[i + 2];
    if (high >= 0x80 || low >= 0x80) return false;
    const int high_value{kHexValue[high]};
    const int low_value{kHexValue[low]};
    if ((high_value | low_value) < 0) return false;
    const int value = high_value * 16 + low_value;
    if (value < 0x80 && Idle()) {
      *Out()++ = static_cast<char16_t>(value);  // the common case: an ASCII character
    } else {
      utf8_.Byte(static_cast<std::uint8_t>(value));
    }
    return true;
  }

  Utf8Reader utf8_;
  bool failed_ = false;
};

}  // namespace corvuna::kernels
