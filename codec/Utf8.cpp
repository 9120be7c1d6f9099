#include "codec/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/Length.h"
#include "codec/kernels/Kernels.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna {

std::string Utf16ToUtf8(std::u16string_view text) {
  // Each code unit takes at least one byte; the kinds the encoder counts
  // say what the others add (a pair's two units are counted once each).
  const kernels::TextCounts counts =
      kernels::Active().count_text(text.data(), text.size(), SpaceAs::kEscape);
  const std::size_t limit = std::string().max_size();
  std::size_t length = CheckedLength(text.size(), counts.two_byte, 1, limit);
  length = CheckedLength(length, counts.three_byte, 2, limit);
  length = CheckedLength(length, counts.pairs, 2, limit);
  std::string bytes;
  bytes.resize_and_overwrite(length, [&](char* out, std::size_t) {
    return static_cast<std::size_t>(kernels::Active().utf16_to_utf8(text.data(), text.size(), out) -
                                    out);
  });
  return bytes;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  // Every byte gives at most one code unit (four bytes give two).
  std::u16string text;
  text.resize_and_overwrite(bytes.size(), [&](char16_t* out, std::size_t) {
    kernels::Utf8Reader reader(out);
    reader.Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return static_cast<std::size_t>(reader.Finish() - out);
  });
  return text;
}

// Eight at a time, each unit's top bit summed in its own byte for up to 255
// rounds before the bytes are added up (a popcount instruction is not
// there to be had on every processor this runs on).
std::size_t Latin1UnitsBeyondAscii(const unsigned char* units, std::size_t size) noexcept {
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
  std::size_t high = 0;
  std::size_t i = 0;
  while (size - i >= 8) {
    const std::size_t rounds_end = i + 8 * std::min<std::size_t>((size - i) / 8, 255);
    std::uint64_t sums = 0;
    for (; i < rounds_end; i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, units + i, sizeof eight);
      sums += (eight >> 7) & kLowBits;
    }
    // Four sums of two bytes each, then one of the four.
    const std::uint64_t pairs = (sums & kEvenBytes) + ((sums >> 8) & kEvenBytes);
    high += static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
  }
  for (; i < size; ++i) high += units[i] >> 7;
  return high;
}

// Thirty-two at a time, their top bits gathered, stopping at the first
// thirty-two that are not all ASCII.
bool IsAscii(const unsigned char* units, std::size_t size) noexcept {
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  std::size_t i = 0;
  for (; size - i >= 32; i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, units + i, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kTopBits) != 0) return false;
  }
  for (; i < size; ++i) {
    if (units[i] >= 0x80) return false;
  }
  return true;
}

char* Latin1ToUtf8(const unsigned char* units, std::size_t count, char* out) noexcept {
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  for (std::size_t i = 0; i < count;) {
    std::uint64_t eight = kTopBits;
    if (count - i >= 8) std::memcpy(&eight, units + i, sizeof eight);
    if ((eight & kTopBits) == 0) {
      std::memcpy(out, &eight, sizeof eight);
      out += sizeof eight;
      i += sizeof eight;
      continue;
    }
    const unsigned char unit = units[i++];
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else {
      *out++ = static_cast<char>(0xC0 | (unit >> 6));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

bool IsUtf8(std::string_view bytes) noexcept {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = b[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The sequence's length and the range its second byte must lie in.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // no overlong form
      if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
      return false;
    }
    if (size - i < length || b[i + 1] < low || b[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (b[i + k] < 0x80 || b[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace corvuna
