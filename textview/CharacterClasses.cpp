#include "textview/CharacterClasses.h"

#include <array>
#include <cstdint>

namespace corvuna::textview {
namespace {

// ShapesWithNeighbours for every BMP character, one lookup each, made
// when the program starts.
const std::array<std::uint64_t, 0x10000 / 64> kShapedBmp = [] {
  std::array<std::uint64_t, 0x10000 / 64> bits{};
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (ShapesWithNeighbours(c)) bits[c / 64] |= std::uint64_t{1} << (c % 64);
  }
  return bits;
}();

}  // namespace

bool ShapesWithNeighboursBmp(char16_t unit) {
  return ((kShapedBmp[unit / 64] >> (unit % 64)) & 1) != 0;
}

}  // namespace corvuna::textview
