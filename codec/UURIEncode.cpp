#include "codec/UURIEncode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <vector>

#include "codec/Length.h"
#include "codec/Seams.h"
#include "codec/TextParts.h"
#include "codec/kernels/Kernels.h"
#include "codec/kernels/Utf8Codec.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

using kernels::IsHighSurrogate;
using kernels::TextCounts;

// percent: where the malformed escape's "%" stands in the text.
[[noreturn]] void ThrowInvalidEscape(std::size_t percent) {
  throw EConvertError(std::string(kInvalidEscapeMessage), percent);
}

// What a std::u16string can hold.
const std::size_t kMaxUnits = std::u16string().max_size();

std::size_t EncodedLength(std::u16string_view text, SpaceAs space) {
  const TextCounts counts = kernels::Active().count_text(text.data(), text.size(), space);
  std::size_t length =
      CheckedLength(text.size(), counts.ascii_escapes, TextCounts::kAsciiEscapeWeight, kMaxUnits);
  length = CheckedLength(length, counts.two_byte, TextCounts::kTwoByteWeight, kMaxUnits);
  length = CheckedLength(length, counts.three_byte, TextCounts::kThreeByteWeight, kMaxUnits);
  return CheckedLength(length, counts.pairs, TextCounts::kPairWeight, kMaxUnits);
}

// Where the block from from ends: a copy block on (Seams.h), or before the
// second half of a pair that this would cut.
std::size_t BlockEnd(std::u16string_view text, std::size_t from) {
  std::size_t end =
      std::min(from + std::max<std::size_t>(CurrentSeams().copy_block, 2), text.size());
  if (end < text.size() && IsHighSurrogate(text[end - 1])) --end;
  return end;
}

// A block's encoded length with spaces escaped: its own length only when
// the block is its own encoding, in form encoding as well (a space is not
// its own form encoding, though "+" is as long).
std::size_t EscapedLength(std::u16string_view block) {
  return EncodedLength(block, SpaceAs::kEscape);
}

// A new string, written once: the kernels write every unit, so it is not
// filled with zeros first. (GCC 12's library hands the operation the
// capacity rather than the length asked for, so the lengths are kept here.)
// Text with nothing to escape is its own encoding: it is counted a block at
// a time and each block copied while the count has it in cache, one pass
// over memory instead of a count and then the encoding. From the first
// block that holds something to escape, the rest is counted and encoded
// after the copied blocks.
std::u16string Encode(std::u16string_view text, SpaceAs space) {
  std::u16string encoded;
  std::size_t copied = 0;
  std::size_t block_end = BlockEnd(text, 0);
  std::u16string_view block = text.substr(0, block_end);
  // A text of one block is counted once and encoded: copying it would save
  // nothing.
  const bool several_blocks = block_end < text.size();
  std::size_t block_length = several_blocks ? EscapedLength(block) : 0;
  if (several_blocks && block_length == block.size()) {
    encoded.resize_and_overwrite(text.size(), [&](char16_t* out, std::size_t) {
      do {
        std::memcpy(out + copied, block.data(), block.size() * sizeof(char16_t));
        copied = block_end;
        if (copied == text.size()) break;
        block_end = BlockEnd(text, copied);
        block = text.substr(copied, block_end - copied);
        block_length = EscapedLength(block);
      } while (block_length == block.size());
      return copied;
    });
    if (copied == text.size()) return encoded;
  }
  if (!several_blocks || space != SpaceAs::kEscape) block_length = EncodedLength(block, space);
  std::size_t length = CheckedLength(copied, block_length, 1, kMaxUnits);
  length = CheckedLength(length, EncodedLength(text.substr(block_end), space), 1, kMaxUnits);
  // The copied blocks stay at the start of the longer string.
  encoded.resize_and_overwrite(length, [&](char16_t* out, std::size_t) {
    kernels::Active().encode_text(text.data() + copied, text.size() - copied, space, out + copied);
    return length;
  });
  return encoded;
}

bool InTwoHalves(const TextParts& text) { return text.Size() >= CurrentSeams().two_halves_from; }

// Runs first on another thread and second on this one, or both here when
// first has nothing to do or no thread can be started; returns once both
// are done. Neither may throw.
template <typename First, typename Second>
void AtOnce(bool first_has_work, const First& first, const Second& second) noexcept {
  std::future<void> other;
  if (first_has_work) {
    try {
      other = std::async(std::launch::async, first);
    } catch (...) {
      first();
    }
  }
  second();
  if (other.valid()) other.get();
}

// Where the text splits in two: the index of the second half's first part,
// or the end when the text is worked on whole.
std::size_t SplitInTwo(TextParts& text) {
  if (!InTwoHalves(text)) return text.Parts().size();
  const std::size_t second_half_at = CurrentSeams().second_half_at;
  return text.CutNear(second_half_at != 0 ? second_half_at : text.Size() / 2);
}

// Latin-1 text is worked on this many units at a time where its units must
// be widened first: the widened units stay in cache.
constexpr std::size_t kWidenedBlock = 2048;

// The Latin-1 units that are not ASCII: their UTF-8 takes two bytes.
// Eight at a time, each unit's top bit summed in its own byte for up to 255
// rounds before the bytes are added up (a popcount instruction is not
// there to be had on every processor this runs on).
std::size_t HighUnits(const unsigned char* units, std::size_t size) noexcept {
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
      part_length = CheckedLength(part_length, HighUnits(units, size), 3, kMaxUnits);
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
  std::array<unsigned char, 2 * kWidenedBlock> utf8;
  for (std::size_t from = 0; from < size; from += kWidenedBlock) {
    const std::size_t count = std::min(kWidenedBlock, size - from);
    const unsigned char* block = units + from;
    if (HighUnits(block, count) == 0) {
      out = kernel.encode_to_bytes(block, count, space, out);
      continue;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
      length = static_cast<std::size_t>(kernels::WriteUtf8(block[i], utf8.data() + length) -
                                        utf8.data());
    }
    out = kernel.encode_to_bytes(utf8.data(), length, space, out);
  }
  return out;
}

// Writes the encoding of a UTF-16 part as ASCII bytes, a block at a time:
// encoded as UTF-16 into scratch memory that stays in cache, then narrowed.
char* EncodeUtf16Into(std::u16string_view text, SpaceAs space, char* out) noexcept {
  const kernels::Kernel& kernel = kernels::Active();
  // A unit's escapes take at most twelve units (a pair's, six each).
  std::array<char16_t, 12 * kWidenedBlock> escaped;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = std::min(from + kWidenedBlock, text.size());
    if (end < text.size() && IsHighSurrogate(text[end - 1])) --end;
    const char16_t* escaped_end =
        kernel.encode_text(text.data() + from, end - from, space, escaped.data());
    const auto length = static_cast<std::size_t>(escaped_end - escaped.data());
    kernel.narrow(escaped.data(), length, reinterpret_cast<unsigned char*>(out));
    out += length;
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

Latin1Text Encode(TextRuns runs, SpaceAs space) {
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

// The decoding of parts, all of them UTF-16, into out, which has room for
// their units.
kernels::DecodeResult DecodeInto(std::span<const TextPart> parts, char16_t* out) noexcept {
  std::size_t written = 0;
  for (const TextPart& part : parts) {
    const kernels::DecodeResult result =
        kernels::Active().decode_text(part.units.Utf16().data(), part.units.size(), out + written);
    if (result.status != kernels::DecodeStatus::kDecoded) {
      return {result.status, part.at + result.read, written};
    }
    written += result.written;
  }
  return {kernels::DecodeStatus::kDecoded, 0, written};
}

// Escapes shrink a text to a third; gives back what went unused.
void Trim(std::u16string& decoded) {
  if (decoded.size() < decoded.capacity() / 4 * 3) decoded.shrink_to_fit();
}

// A text decoded whole, kept in one byte a unit when it can be.
CompactText Compact(std::u16string&& text) {
  if (std::optional<std::string> latin1 = ToLatin1(text)) return Latin1Text{std::move(*latin1)};
  return std::move(text);
}

// Where the chunk of units from from ends: chunk units on, or the last
// place before that where decoding cuts cleanly; 0 when there is no such
// place in the chunk's second half (a made-up text, such as thousands of
// escapes of bytes that continue a sequence).
std::size_t ChunkEnd(TextRun units, std::size_t from, std::size_t chunk) {
  if (units.size() - from <= chunk) return units.size();
  // A cut test reads two units on either side.
  const std::size_t last = std::min(from + chunk, units.size() - 3);
  for (std::size_t end = last; end > std::max(from + chunk / 2, std::size_t{1}); --end) {
    if (DecodingCutsCleanly(units, end)) return end;
  }
  return 0;
}

// Decodes parts a chunk at a time into scratch memory that stays in cache
// (a Latin-1 chunk widened first, unless it holds no escape and so is its
// own decoding), each chunk ending where decoding cuts cleanly, and calls
// put with each chunk's decoding and where it goes in the whole decoding. Returns the decoding's
// length and, if there is one, the position of its first bad escape, as DecodeInto reports them;
// nothing when a chunk has no place to end.
template <typename Put>
std::optional<kernels::DecodeResult> DecodeChunks(std::span<const TextPart> parts,
                                                  const Put& put) noexcept {
  std::array<char16_t, kMaxMeasureChunk> widened;
  std::array<char16_t, kMaxMeasureChunk> decoded;
  const std::size_t chunk =
      std::clamp<std::size_t>(CurrentSeams().measure_chunk, 8, kMaxMeasureChunk);
  std::size_t written = 0;
  for (const TextPart& part : parts) {
    for (std::size_t from = 0; from < part.units.size();) {
      const std::size_t end = ChunkEnd(part.units, from, chunk);
      if (end == 0) return std::nullopt;
      const char16_t* units = widened.data();
      if (part.units.IsLatin1()) {
        const unsigned char* latin1 = part.units.Latin1Units() + from;
        if (std::memchr(latin1, '%', end - from) == nullptr) {
          put(TextRun::Latin1(latin1, end - from), written);
          written += end - from;
          from = end;
          continue;
        }
        kernels::Active().widen(latin1, end - from, widened.data());
      } else {
        units = part.units.Utf16().data() + from;
      }
      const kernels::DecodeResult result =
          kernels::Active().decode_text(units, end - from, decoded.data());
      if (result.status != kernels::DecodeStatus::kDecoded) {
        return kernels::DecodeResult{result.status, part.at + from + result.read, written};
      }
      put(TextRun(std::u16string_view(decoded.data(), result.written)), written);
      written += result.written;
      from = end;
    }
  }
  return kernels::DecodeResult{kernels::DecodeStatus::kDecoded, 0, written};
}

// The whole text in UTF-16: a Latin-1 part widened into a string kept in
// widened, for the decoding that works on whole parts.
std::vector<TextPart> Utf16Parts(std::span<const TextPart> parts,
                                 std::deque<std::u16string>& widened) {
  std::vector<TextPart> wide;
  for (const TextPart& part : parts) {
    if (!part.units.IsLatin1()) {
      wide.push_back(part);
      continue;
    }
    std::u16string& units = widened.emplace_back(part.units.size(), u'\0');
    kernels::Active().widen(part.units.Latin1Units(), part.units.size(), units.data());
    wide.push_back({std::u16string_view(units), part.at});
  }
  return wide;
}

// Decodes a text of size units, in the two halves given, into room for
// all of its units, then gives back what went unused.
CompactText DecodeInPlace(std::size_t size, std::span<const TextPart> first_parts,
                          std::span<const TextPart> second_parts) {
  std::deque<std::u16string> widened;
  const std::vector<TextPart> first = Utf16Parts(first_parts, widened);
  const std::vector<TextPart> second = Utf16Parts(second_parts, widened);
  std::optional<std::size_t> bad_escape;
  std::u16string decoded;
  decoded.resize_and_overwrite(size, [&](char16_t* out, std::size_t) {
    // Each half decodes into the room of its own units: the first half's
    // decoding ends before the second's starts, and then moves up to it.
    const std::size_t second_at = second.empty() ? size : second.front().at;
    kernels::DecodeResult second_result;
    kernels::DecodeResult first_result;
    AtOnce(
        !second.empty(), [&] { second_result = DecodeInto(second, out + second_at); },
        [&] { first_result = DecodeInto(first, out); });
    for (const kernels::DecodeResult& result : {first_result, second_result}) {
      if (result.status != kernels::DecodeStatus::kDecoded) {
        bad_escape = result.read;
        return std::size_t{0};
      }
    }
    std::memmove(out + first_result.written, out + second_at,
                 second_result.written * sizeof(char16_t));
    return first_result.written + second_result.written;
  });
  if (bad_escape) ThrowInvalidEscape(*bad_escape);
  Trim(decoded);
  return Compact(std::move(decoded));
}

// A long text is decoded twice: first a chunk at a time into scratch memory
// that stays in cache, for the length of its decoding, its first bad escape
// and whether all of it is below U+0100, then into a string of exactly that
// length and width. Decoding into room for the whole input and trimming it
// afterwards writes the decoding into fresh memory twice, which costs more
// than decoding it again.
CompactText Decode(TextRuns runs) {
  TextParts text(runs, DecodingCutsCleanly);
  const std::size_t split = SplitInTwo(text);
  const std::span<const TextPart> halves[2] = {text.Parts().subspan(0, split),
                                               text.Parts().subspan(split)};
  if (!InTwoHalves(text)) return DecodeInPlace(text.Size(), halves[0], halves[1]);
  std::optional<kernels::DecodeResult> measured[2];
  bool latin1[2] = {true, true};
  const auto measure = [&](int half) {
    bool& fits = latin1[half];
    measured[half] = DecodeChunks(halves[half], [&fits](TextRun units, std::size_t) {
      // Past the first unit above U+00FF the rest need not be looked at.
      if (!fits || units.IsLatin1()) return;
      char16_t all = 0;
      for (const char16_t unit : units.Utf16()) all |= unit;
      fits = all < 0x100;
    });
  };
  AtOnce(
      !halves[1].empty(), [&] { measure(1); }, [&] { measure(0); });
  if (!measured[0] || !measured[1]) return DecodeInPlace(text.Size(), halves[0], halves[1]);
  for (const std::optional<kernels::DecodeResult>& half : measured) {
    if (half->status != kernels::DecodeStatus::kDecoded) ThrowInvalidEscape(half->read);
  }
  const std::size_t first_length = measured[0]->written;
  const std::size_t length = first_length + measured[1]->written;
  const auto write = [&](auto* out) {
    const auto into = [out](TextRun units, std::size_t at) {
      const std::size_t size = units.size();
      if constexpr (sizeof(*out) == 1) {
        if (units.IsLatin1()) {
          std::memcpy(out + at, units.Latin1Units(), size);
        } else {
          kernels::Active().narrow(units.Utf16().data(), size, out + at);
        }
      } else if (units.IsLatin1()) {
        kernels::Active().widen(units.Latin1Units(), size, out + at);
      } else {
        std::memcpy(out + at, units.Utf16().data(), size * sizeof(char16_t));
      }
    };
    AtOnce(
        !halves[1].empty(),
        [&] {
          DecodeChunks(halves[1],
                       [&](TextRun units, std::size_t at) { into(units, first_length + at); });
        },
        [&] { DecodeChunks(halves[0], into); });
  };
  if (latin1[0] && latin1[1]) {
    Latin1Text decoded;
    decoded.units.resize_and_overwrite(length, [&](char* out, std::size_t) {
      write(reinterpret_cast<unsigned char*>(out));
      return length;
    });
    return decoded;
  }
  std::u16string decoded;
  decoded.resize_and_overwrite(length, [&](char16_t* out, std::size_t) {
    write(out);
    return length;
  });
  return decoded;
}

std::u16string EncodeBytes(std::string_view bytes, SpaceAs space) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const kernels::Kernel& kernel = kernels::Active();
  const std::size_t escaped = kernel.count_bytes(data, bytes.size(), space);
  const std::size_t length =
      CheckedLength(bytes.size(), escaped, TextCounts::kAsciiEscapeWeight, kMaxUnits);
  std::u16string encoded;
  encoded.resize_and_overwrite(length, [&](char16_t* out, std::size_t) {
    kernel.encode_bytes(data, bytes.size(), space, out);
    return length;
  });
  return encoded;
}

}  // namespace

std::u16string URIEncode(std::u16string_view text) { return Encode(text, SpaceAs::kEscape); }

std::u16string FormEncode(std::u16string_view text) { return Encode(text, SpaceAs::kPlus); }

std::u16string URIEncodeUTF8(std::string_view bytes) {
  return EncodeBytes(bytes, SpaceAs::kEscape);
}

std::u16string FormEncodeUTF8(std::string_view bytes) { return EncodeBytes(bytes, SpaceAs::kPlus); }

std::size_t URIEncodedLength(std::u16string_view text) {
  return EncodedLength(text, SpaceAs::kEscape);
}

std::size_t FormEncodedLength(std::u16string_view text) {
  return EncodedLength(text, SpaceAs::kPlus);
}

void URIEncodeInto(std::u16string_view text, char16_t* out) noexcept {
  kernels::Active().encode_text(text.data(), text.size(), SpaceAs::kEscape, out);
}

void FormEncodeInto(std::u16string_view text, char16_t* out) noexcept {
  kernels::Active().encode_text(text.data(), text.size(), SpaceAs::kPlus, out);
}

std::u16string URIDecode(std::u16string_view text) {
  // Decoding never lengthens a text: each unit gives at most one, each
  // escape of three at most one (a four-byte sequence, twelve units, two).
  kernels::DecodeResult result;
  std::u16string decoded;
  decoded.resize_and_overwrite(text.size(), [&](char16_t* out, std::size_t) {
    result = kernels::Active().decode_text(text.data(), text.size(), out);
    return result.status == kernels::DecodeStatus::kDecoded ? result.written : 0;
  });
  if (result.status != kernels::DecodeStatus::kDecoded) ThrowInvalidEscape(result.read);
  Trim(decoded);
  return decoded;
}

CompactText URIEncode(TextRuns text) { return Encode(text, SpaceAs::kEscape); }

CompactText FormEncode(TextRuns text) { return Encode(text, SpaceAs::kPlus); }

CompactText URIDecode(TextRuns text) { return Decode(text); }

std::u16string ToUtf16(const CompactText& text) {
  if (const auto* utf16 = std::get_if<std::u16string>(&text)) return *utf16;
  std::u16string widened;
  TextRun::Latin1(std::get<Latin1Text>(text).units).AppendTo(widened);
  return widened;
}

std::size_t URIDecodeInto(std::u16string_view text, char16_t* out) {
  const kernels::DecodeResult result = kernels::Active().decode_text(text.data(), text.size(), out);
  if (result.status != kernels::DecodeStatus::kDecoded) ThrowInvalidEscape(result.read);
  return result.written;
}

std::size_t MalformedEscapeLength(std::u16string_view text, std::size_t percent) noexcept {
  std::size_t end = percent + 1;
  for (std::size_t bytes = 0; bytes < 2 && end < text.size(); ++end) {
    const char16_t unit = text[end];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && end + 1 < text.size() &&
                      text[end + 1] >= 0xDC00 && text[end + 1] <= 0xDFFF;
    // A lone surrogate is read as U+FFFD, three bytes.
    bytes += pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    end += pair ? 1 : 0;
  }
  return std::min(end, text.size()) - percent;
}

std::size_t CountPercentSigns(std::string_view bytes) noexcept {
  std::size_t count = 0;
  for (const char c : bytes) count += c == '%';
  return count;
}

}  // namespace corvuna
