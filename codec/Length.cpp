/*
 * Sizes an encoding before it is written: the text's units are counted once, then each kind of
 * escape adds its weight through a checked sum.
 */
#include "codec/Length.h"

#include "codec/kernels/Kernels.h"
#include "failure/Exception.h"

namespace corvuna {

std::size_t CheckedLength(std::size_t base, std::size_t extra, std::size_t per_extra,
                          std::size_t limit) {
  // Keeps the subtraction below from wrapping.
  if (base > limit) throw EOutOfMemory(std::string(kOutOfMemoryMessage));
  const std::size_t room = limit - base;
  // Dividing avoids a product that could overflow: with base 5, limit 20 and per_extra 2, room is
  // 15, so extra may reach 7 (19 in all) but not 8.
  if (per_extra != 0 && extra > room / per_extra) {
    throw EOutOfMemory(std::string(kOutOfMemoryMessage));
  }
  return base + per_extra * extra;
}

std::size_t EncodedLength(std::u16string_view text, SpaceAs space) {
  using kernels::TextCounts;
  const TextCounts counts = kernels::Active().count_text(text.data(), text.size(), space);
  std::size_t length =
      CheckedLength(text.size(), counts.ascii_escapes, TextCounts::kAsciiEscapeWeight, kMaxUnits);
  // Each checked sum is the next one's base, so it is already within kMaxUnits.
  length = CheckedLength(length, counts.two_byte, TextCounts::kTwoByteWeight, kMaxUnits);
  length = CheckedLength(length, counts.three_byte, TextCounts::kThreeByteWeight, kMaxUnits);
  return CheckedLength(length, counts.pairs, TextCounts::kPairWeight, kMaxUnits);
}

}  // namespace corvuna
