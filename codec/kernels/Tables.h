// The codec's constant tables: which bytes pass, what every byte becomes, and
// the value of each hex digit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codec/SpaceAs.h"

namespace corvuna::kernels {

// RFC 3986's unreserved characters, one bit per byte value: byte b is bit
// b % 8 of entry b / 8.
inline constexpr std::array<std::uint8_t, 32> kUnreserved = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, 0x87, 0xFE, 0xFF, 0xFF, 0x47,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr bool IsUnreserved(std::uint8_t byte) {
  return ((kUnreserved[byte >> 3] >> (byte & 7)) & 1) != 0;
}

// What one byte becomes, as up to three characters in the low 48 bits (16
// bits each) and their number in the top 16: the byte itself, "%XX", or "+"
// for a space written as plus. One lookup encodes a byte.
using ByteEscapes = std::array<std::uint64_t, 256>;

constexpr ByteEscapes MakeByteEscapes(SpaceAs space) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  ByteEscapes escapes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (IsUnreserved(static_cast<std::uint8_t>(byte))) {
      escapes[byte] = std::uint64_t{1} << 48 | byte;
    } else if (space == SpaceAs::kPlus && byte == ' ') {
      escapes[byte] = std::uint64_t{1} << 48 | '+';
    } else {
      escapes[byte] = std::uint64_t{3} << 48 | std::uint64_t(kHex[byte & 15]) << 32 |
                      std::uint64_t(kHex[byte >> 4]) << 16 | '%';
    }
  }
  return escapes;
}

inline constexpr ByteEscapes kEscapedSpaces = MakeByteEscapes(SpaceAs::kEscape);
inline constexpr ByteEscapes kPlusSpaces = MakeByteEscapes(SpaceAs::kPlus);

constexpr const ByteEscapes& EscapesFor(SpaceAs space) {
  return space == SpaceAs::kPlus ? kPlusSpaces : kEscapedSpaces;
}

// The number of characters a byte becomes: 1 or 3.
constexpr std::size_t EscapedSize(std::uint64_t escape) { return escape >> 48; }

// The same as bytes: up to three characters in the low 24 bits (8 each) and
// their number in the top 8, for output in bytes rather than UTF-16.
using ByteEscapes8 = std::array<std::uint32_t, 256>;

constexpr ByteEscapes8 Narrow(const ByteEscapes& escapes) {
  ByteEscapes8 narrow{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::uint64_t escape = escapes[byte];
    narrow[byte] =
        static_cast<std::uint32_t>(EscapedSize(escape) << 24 | (escape & 0xFF) |
                                   ((escape >> 16) & 0xFF) << 8 | ((escape >> 32) & 0xFF) << 16);
  }
  return narrow;
}

inline constexpr ByteEscapes8 kEscapedSpaces8 = Narrow(kEscapedSpaces);
inline constexpr ByteEscapes8 kPlusSpaces8 = Narrow(kPlusSpaces);

constexpr const ByteEscapes8& Escapes8For(SpaceAs space) {
  return space == SpaceAs::kPlus ? kPlusSpaces8 : kEscapedSpaces8;
}

// The value of each ASCII character as a hex digit, or -1.
inline constexpr std::array<std::int8_t, 128> kHexValue = [] {
  std::array<std::int8_t, 128> table{};
  for (auto& value : table) value = -1;
  for (std::int8_t digit = 0; digit < 16; ++digit) {
    table[static_cast<std::uint8_t>("0123456789ABCDEF"[digit])] = digit;
    table[static_cast<std::uint8_t>("0123456789abcdef"[digit])] = digit;
  }
  return table;
}();

}  // namespace corvuna::kernels
