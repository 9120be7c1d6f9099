// UTF-16 to UTF-8 a code point at a time, and UTF-8 back to UTF-16 a byte at
// a time. Neither fails: what has no proper form becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvuna::kernels {

constexpr char16_t kReplacement = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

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

// Writes the UTF-8 form of cp; returns the end of what it wrote.
inline std::uint8_t* WriteUtf8(char32_t cp, std::uint8_t* b) {
  if (cp < 0x80) {
    *b = static_cast<std::uint8_t>(cp);
    return b + 1;
  }
  if (cp < 0x800) {
    b[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
    b[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return b + 2;
  }
  if (cp < 0x10000) {
    b[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
    b[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return b + 3;
  }
  b[0] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
  b[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
  b[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  b[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
  return b + 4;
}

// Writes the UTF-8 form of text[i, end) (a pair at the end taken whole)
// into bytes, which has room for three bytes a unit; returns where the text
// stopped and sets length to the number of bytes.
inline std::size_t WriteUtf8(const char16_t* text, std::size_t i, std::size_t end, std::size_t size,
                             std::uint8_t* bytes, std::size_t& length) {
  std::uint8_t* b = bytes;
  while (i < end) b = WriteUtf8(CodePointAt(text, i, size, i), b);
  length = static_cast<std::size_t>(b - bytes);
  return i;
}

// Reads UTF-8 a byte at a time into UTF-16, each maximal ill-formed part of
// the bytes becoming one U+FFFD, as the Unicode standard recommends.
class Utf8Reader {
 public:
  explicit Utf8Reader(char16_t* out) : out_(out) {}

  // No sequence is under way.
  bool Idle() const { return needed_ == 0; }
  char16_t*& Out() { return out_; }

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

  void Bytes(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(bytes[i]);
  }

  // A sequence cut short by what comes next, or by the end, is one U+FFFD.
  void EndSequence() {
    if (needed_ != 0) {
      needed_ = 0;
      *out_++ = kReplacement;
    }
  }

  char16_t* Finish() {
    EndSequence();
    return out_;
  }

  // Reads bytes[i, size): while no sequence is under way, ASCII eight bytes
  // at a time and a whole well-formed sequence at once, else a byte at a
  // time; the same as Bytes, faster.
  void BytesFrom(const std::uint8_t* bytes, std::size_t i, std::size_t size) {
    constexpr std::uint64_t kTopBits = 0x8080808080808080;
    while (i < size) {
      if (needed_ == 0 && size - i >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes + i, sizeof eight);
        if ((eight & kTopBits) == 0) {
          for (std::size_t k = 0; k < 8; ++k) out_[k] = bytes[i + k];
          out_ += 8;
          i += 8;
          continue;
        }
      }
      if (needed_ == 0 && bytes[i] >= 0x80) {
        const std::size_t length = WellFormedLength(bytes, i, size);
        if (length != 0) {
          char32_t code_point = bytes[i] & (0x7F >> length);
          for (std::size_t k = 1; k < length; ++k) {
            code_point = code_point << 6 | (bytes[i + k] & 0x3F);
          }
          Put(code_point);
          i += length;
          continue;
        }
      }
      Byte(bytes[i++]);
    }
  }

 private:
  // The bounds of the first continuation byte exclude overlong forms,
  // surrogates and code points above U+10FFFF.
  void Begin(int needed, char32_t bits, std::uint8_t lower, std::uint8_t upper) {
    needed_ = needed;
    code_point_ = bits;
    lower_ = lower;
    upper_ = upper;
  }

  // The length of the well-formed sequence that starts at bytes[i], beyond
  // ASCII and whole before size; 0 when there is none.
  static std::size_t WellFormedLength(const std::uint8_t* bytes, std::size_t i, std::size_t size) {
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      lower = lead == 0xE0 ? 0xA0 : 0x80;
      upper = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      lower = lead == 0xF0 ? 0x90 : 0x80;
      upper = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return 0;
    }
    if (size - i < length || bytes[i + 1] < lower || bytes[i + 1] > upper) return 0;
    for (std::size_t k = 2; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    }
    return length;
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
