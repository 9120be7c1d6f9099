// The codec's constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvuna::kernels {

// RFC 3986's unreserved characters, one bit per byte value: byte b is bit
// b % 8 of entry b / 8.
inline constexpr std::array<std::uint8_t, 32> kUnreserved = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, 0x87, 0xFE, 0xFF, 0xFF, 0x47,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr bool IsUnreserved(std::uint8_t byte) {
  return ((kUnreserved[byte >> 3] >> (byte & 7)) & 1) != 0;
}

// What one byte becomes, as up to three UTF-16 units in the low 48 bits and
// their number in the top 16: the byte itself, "%XX", or "+" for a space in
// the form variant. One lookup encodes a byte.
using EncodeSteps = std::array<std::uint64_t, 256>;

constexpr EncodeSteps MakeEncodeSteps(bool form) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  EncodeSteps steps{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (IsUnreserved(static_cast<std::uint8_t>(byte))) {
      steps[byte] = std::uint64_t{1} << 48 | byte;
    } else if (form && byte == ' ') {
      steps[byte] = std::uint64_t{1} << 48 | '+';
    } else {
      steps[byte] = std::uint64_t{3} << 48 | std::uint64_t(kHex[byte & 15]) << 32 |
                    std::uint64_t(kHex[byte >> 4]) << 16 | '%';
    }
  }
  return steps;
}

inline constexpr EncodeSteps kUriSteps = MakeEncodeSteps(false);
inline constexpr EncodeSteps kFormSteps = MakeEncodeSteps(true);

inline const EncodeSteps& StepsFor(bool form) { return form ? kFormSteps : kUriSteps; }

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
