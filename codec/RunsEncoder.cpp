#include "codec/RunsEncoder.h"

#include <algorithm>
#include <array>
#include <exception>

#include "codec/AtOnce.h"
#include "codec/Length.h"
#include "codec/TextParts.h"
#include "codec/Utf8.h"
#include "codec/kernels/Kernels.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna {
namespace {

using kernels::IsHighSurrogate;
using kernels::TextCounts;

// Latin-1 text is worked on this many units at a time where its units must
// be widened first: the widened units stay in cache.
constexpr std::size_t kWidenedBlock = 2048;

std::size_t EncodedLength(std::span<const TextPart> parts, SpaceAs space) {
  std::size_t length = 0;
  for (const TextPart& part : parts) {
    std::size_t part_length = 0;
    if (part.units.IsLatin1()) {
      // Escaped as their UTF-8: "%XX" for an ASCII unit, two for another.
      const unsigned char* units = part.units.Latin1Units();
      const std::size_t size = part.units.size();
      const std::size_t escaped = kernels::Active().count_bytes(units, size, space);
      part_length = CheckedLength(size, escaped, TextCounts::kAsciiEscapeWeight, kMaxUnits);
      part_length = CheckedLength(part_length, Latin1UnitsBeyondAscii(units, size), 3, kMaxUnits);
    } else {
      part_length = EncodedLength(part.units.Utf16(), space);
    }
    length = CheckedLength(length, part_length, 1, kMaxUnits);
  }
  return length;
}

// Writes the encoding of a Latin-1 part as ASCII bytes: a block with no unit
// beyond ASCII is its own UTF-8, escaped as bytes; another is made UTF-8
// first.
char* EncodeLatin1Into(const unsigned char* units, std::size_t size, SpaceAs space,
                       char* out) noexcept {
  const kernels::Kernel& kernel = kernels::Active();
  std::array<char, 2 * kWidenedBlock> utf8;
  for (std::size_t from = 0; from < size; from += kWidenedBlock) {
    const std::size_t count = std::min(kWidenedBlock, size - from);
    const unsigned char* block = units + from;
    if (IsAscii(block, count)) {
      out = kernel.encode_to_bytes(block, count, space, out);
      continue;
    }
    const auto length =
        static_cast<std::size_t>(Latin1ToUtf8(block, count, utf8.data()) - utf8.data());
    out = kernel.encode_to_bytes(reinterpret_cast<const unsigned char*>(utf8.data()), length, space,
                                 out);
  }
  return out;
}

// Writes the encoding of a UTF-16 part as ASCII bytes, a block at a time:
// made UTF-8 in scratch memory that stays in cache, then escaped as bytes.
char* EncodeUtf16Into(std::u16string_view text, SpaceAs space, char* out) noexcept {
  const kernels::Kernel& kernel = kernels::Active();
  // A unit's UTF-8 takes at most three bytes (a pair's four, two units').
  std::array<char, 3 * kWidenedBlock> utf8;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = std::min(from + kWidenedBlock, text.size());
    if (end < text.size() && IsHighSurrogate(text[end - 1])) --end;
    const char* utf8_end = kernel.utf16_to_utf8(text.data() + from, end - from, utf8.data());
    out = kernel.encode_to_bytes(reinterpret_cast<const unsigned char*>(utf8.data()),
                                 static_cast<std::size_t>(utf8_end - utf8.data()), space, out);
    from = end;
  }
  return out;
}

void EncodeInto(std::span<const TextPart> parts, SpaceAs space, char* out) noexcept {
  for (const TextPart& part : parts) {
    out = part.units.IsLatin1()
              ? EncodeLatin1Into(part.units.Latin1Units(), part.units.size(), space, out)
              : EncodeUtf16Into(part.units.Utf16(), space, out);
  }
}

}  // namespace

Latin1Text EncodeRuns(TextRuns runs, SpaceAs space) {
  TextParts text(runs, EncodingCutsCleanly);
  const std::size_t split = SplitInTwo(text);
  const std::span<const TextPart> first = text.Parts().subspan(0, split);
  const std::span<const TextPart> second = text.Parts().subspan(split);
  // Counting may fail (a result too long to hold): it runs outside the
  // string's writer, which must not throw.
  std::size_t lengths[2] = {0, 0};
  std::exception_ptr failures[2];
  const auto count = [&](int half, std::span<const TextPart> parts) {
    try {
      lengths[half] = EncodedLength(parts, space);
    } catch (...) {
      failures[half] = std::current_exception();
    }
  };
  AtOnce(
      !second.empty(), [&] { count(1, second); }, [&] { count(0, first); });
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  const std::size_t first_length = lengths[0];
  const std::size_t length = CheckedLength(first_length, lengths[1], 1, kMaxUnits);
  Latin1Text encoded;
  encoded.units.resize_and_overwrite(length, [&](char* out, std::size_t) {
    AtOnce(
        !second.empty(), [&] { EncodeInto(second, space, out + first_length); },
        [&] { EncodeInto(first, space, out); });
    return length;
  });
  return encoded;
}

}  // namespace corvuna
