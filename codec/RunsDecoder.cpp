#include "codec/RunsDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <numeric>
#include <optional>
#include <vector>

#include "codec/AtOnce.h"
#include "codec/DecodeError.h"
#include "codec/Seams.h"
#include "codec/TextParts.h"
#include "codec/Utf8.h"
#include "codec/kernels/Kernels.h"

namespace corvuna {

void TrimDecoded(std::u16string& decoded) {
  if (decoded.size() < decoded.capacity() / 4 * 3) decoded.shrink_to_fit();
}

namespace {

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
// (a Latin-1 chunk all ASCII decoded into bytes, which are then read as
// UTF-8; another widened first; one with no escape is its own decoding),
// each chunk ending where decoding cuts cleanly, and calls
// put with each chunk's decoding and where it goes in the whole decoding. Returns the decoding's
// length and, if there is one, the position of its first bad escape, as DecodeInto reports them;
// nothing when a chunk has no place to end.
template <typename Put>
std::optional<kernels::DecodeResult> DecodeChunks(std::span<const TextPart> parts,
                                                  const Put& put) noexcept {
  std::array<char16_t, kMaxMeasureChunk> widened;
  std::array<char16_t, kMaxMeasureChunk> decoded;
  std::array<unsigned char, kMaxMeasureChunk> bytes;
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
        if (Latin1UnitsBeyondAscii(latin1, end - from) == 0) {
          // Its literal characters are ASCII, so their bytes are their UTF-8.
          const kernels::DecodeResult result = kernels::Active().decode_bytes(
              latin1, end - from, true, bytes.data(), bytes.data() + bytes.size());
          if (result.status != kernels::DecodeStatus::kDecoded) {
            return kernels::DecodeResult{result.status, part.at + from + result.read, written};
          }
          const char16_t* decoded_end =
              kernels::Active().utf8_to_utf16(bytes.data(), result.written, decoded.data());
          const auto length = static_cast<std::size_t>(decoded_end - decoded.data());
          put(TextRun(std::u16string_view(decoded.data(), length)), written);
          written += length;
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
  TrimDecoded(decoded);
  return Compact(std::move(decoded));
}

struct Span {
  std::size_t start;
  std::size_t end;
};

// The decoding of a long text, written into parts of kDecodedPart units
// each held in the width it needs: two bytes a unit only where a unit above
// U+00FF is, so that a few such characters do not widen the whole text.
// Parts of one width side by side are one part.
class DecodedParts {
 public:
  DecodedParts(std::size_t length, const std::vector<Span>& wide) {
    std::vector<bool> part_wide((length + kDecodedPart - 1) / kDecodedPart, false);
    for (const Span& span : wide) {
      for (std::size_t k = span.start / kDecodedPart; k * kDecodedPart < span.end; ++k) {
        part_wide[k] = true;
      }
    }
    for (std::size_t k = 0; k < part_wide.size(); ++k) {
      const std::size_t start = k * kDecodedPart;
      const std::size_t end = std::min(length, start + kDecodedPart);
      if (!parts_.empty() && parts_.back().wide == part_wide[k]) {
        parts_.back().end = end;
      } else {
        parts_.push_back({start, end, part_wide[k], {}, {}});
      }
    }
    for (Part& part : parts_) {
      if (part.wide) {
        part.utf16.resize(part.end - part.start);
      } else {
        part.latin1.units.resize(part.end - part.start);
      }
    }
  }

  // Writes units, which go at at in the decoding, into the parts they fall in.
  void Write(TextRun units, std::size_t at) {
    const auto first = std::upper_bound(
        parts_.begin(), parts_.end(), at,
        [](std::size_t position, const Part& part) { return position < part.end; });
    for (auto part = first; part != parts_.end() && part->start < at + units.size(); ++part) {
      const std::size_t from = std::max(at, part->start);
      const std::size_t to = std::min(at + units.size(), part->end);
      const TextRun piece = units.substr(from - at, to - from);
      const std::size_t into = from - part->start;
      if (part->wide) {
        if (piece.IsLatin1()) {
          kernels::Active().widen(piece.Latin1Units(), piece.size(), part->utf16.data() + into);
        } else {
          std::memcpy(part->utf16.data() + into, piece.Utf16().data(),
                      piece.size() * sizeof(char16_t));
        }
      } else if (piece.IsLatin1()) {
        std::memcpy(part->latin1.units.data() + into, piece.Latin1Units(), piece.size());
      } else {
        kernels::Active().narrow(
            piece.Utf16().data(), piece.size(),
            reinterpret_cast<unsigned char*>(part->latin1.units.data()) + into);
      }
    }
  }

  // The decoding: one text when it is of one width, else its parts.
  CompactText Text() && {
    if (parts_.empty()) return Latin1Text{};
    if (parts_.size() == 1) {
      if (parts_[0].wide) return std::move(parts_[0].utf16);
      return std::move(parts_[0].latin1);
    }
    MixedText mixed;
    for (Part& part : parts_) {
      if (part.wide) {
        mixed.parts.emplace_back(std::move(part.utf16));
      } else {
        mixed.parts.emplace_back(std::move(part.latin1));
      }
    }
    return mixed;
  }

 private:
  struct Part {
    std::size_t start;
    std::size_t end;
    bool wide;
    std::u16string utf16;
    Latin1Text latin1;
  };
  std::vector<Part> parts_;
};

// The lengths of the decodings of parts of a text in one byte a unit, when
// their escapes all stand for ASCII; else false.
bool Latin1DecodedLengths(std::span<const TextPart> parts,
                          std::vector<std::size_t>& lengths) noexcept {
  for (const TextPart& part : parts) {
    const std::size_t escapes =
        kernels::Active().count_ascii_escapes(part.units.Latin1Units(), part.units.size());
    if (escapes == kernels::kNotAsciiEscapes) return false;
    lengths.push_back(part.units.size() - 2 * escapes);
  }
  return true;
}

// Decodes such parts into out, which has room for exactly their decodings.
void DecodeLatin1Into(std::span<const TextPart> parts, const std::vector<std::size_t>& lengths,
                      char* out) noexcept {
  auto* bytes_out = reinterpret_cast<unsigned char*>(out);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (lengths[k] == parts[k].units.size()) {
      std::memcpy(bytes_out, parts[k].units.Latin1Units(), lengths[k]);  // no escape in it
    } else {
      kernels::Active().decode_bytes(parts[k].units.Latin1Units(), parts[k].units.size(), true,
                                     bytes_out, bytes_out + lengths[k]);
    }
    bytes_out += lengths[k];
  }
}

// The parts in one byte a unit: the short ones in UTF-16 (the few units
// copied around a cut between runs) narrowed into strings kept in narrowed;
// nothing when a unit is above U+00FF, or a long part is in UTF-16 (which
// the other way decodes without a copy).
std::optional<std::vector<TextPart>> Latin1Parts(std::span<const TextPart> parts,
                                                 std::deque<std::string>& narrowed) {
  constexpr std::size_t kShortPart = 4096;
  std::vector<TextPart> latin1;
  latin1.reserve(parts.size());
  for (const TextPart& part : parts) {
    if (part.units.IsLatin1()) {
      latin1.push_back(part);
      continue;
    }
    if (part.units.size() > kShortPart) return std::nullopt;
    std::string& units = narrowed.emplace_back(part.units.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(units.data());
    if (kernels::Active().narrow(part.units.Utf16().data(), units.size(), out) != units.size()) {
      return std::nullopt;
    }
    latin1.push_back({TextRun::Latin1(units), part.at});
  }
  return latin1;
}

// A text all below U+0100 whose escapes all stand for ASCII decodes into
// one byte a unit, an escape's three to one (the bytes decoder's work, with
// no UTF-8 to read): its length known from its escapes, it is decoded once,
// straight into its string. Nothing when the text is not such a text.
std::optional<Latin1Text> DecodeLatin1(std::span<const TextPart> first_parts,
                                       std::span<const TextPart> second_parts) {
  std::deque<std::string> narrowed;
  const std::optional<std::vector<TextPart>> first_latin1 = Latin1Parts(first_parts, narrowed);
  if (!first_latin1) return std::nullopt;
  const std::optional<std::vector<TextPart>> second_latin1 = Latin1Parts(second_parts, narrowed);
  if (!second_latin1) return std::nullopt;
  const std::span<const TextPart> first = *first_latin1;
  const std::span<const TextPart> second = *second_latin1;
  std::vector<std::size_t> lengths[2];
  lengths[0].reserve(first.size());
  lengths[1].reserve(second.size());
  bool ascii[2] = {false, false};
  AtOnce(
      !second.empty(), [&] { ascii[1] = Latin1DecodedLengths(second, lengths[1]); },
      [&] { ascii[0] = Latin1DecodedLengths(first, lengths[0]); });
  if (!ascii[0] || !ascii[1]) return std::nullopt;
  const std::size_t first_length = std::accumulate(lengths[0].begin(), lengths[0].end(), 0uz);
  const std::size_t length = std::accumulate(lengths[1].begin(), lengths[1].end(), first_length);
  Latin1Text decoded;
  decoded.units.resize_and_overwrite(length, [&](char* out, std::size_t) {
    AtOnce(
        !second.empty(), [&] { DecodeLatin1Into(second, lengths[1], out + first_length); },
        [&] { DecodeLatin1Into(first, lengths[0], out); });
    return length;
  });
  return decoded;
}

// A long text is decoded twice: first a chunk at a time into scratch memory
// that stays in cache, for the length of its decoding, its first bad escape
// and whether all of it is below U+0100, then into a string of exactly that
// length and width. Decoding into room for the whole input and trimming it
// afterwards writes the decoding into fresh memory twice, which costs more
// than decoding it again.
}  // namespace

CompactText DecodeRuns(TextRuns runs) {
  TextParts text(runs, DecodingCutsCleanly);
  const std::size_t split = SplitInTwo(text);
  const std::span<const TextPart> halves[2] = {text.Parts().subspan(0, split),
                                               text.Parts().subspan(split)};
  if (std::optional<Latin1Text> latin1 = DecodeLatin1(halves[0], halves[1])) {
    return std::move(*latin1);
  }
  if (!InTwoHalves(text)) return DecodeInPlace(text.Size(), halves[0], halves[1]);
  std::optional<kernels::DecodeResult> measured[2];
  // Where each half's decoding holds a unit above U+00FF, from its first
  // such unit to its last, in spans no part apart, from the half's start.
  std::vector<Span> wide[2];
  const auto measure = [&](int half) {
    std::vector<Span>& spans = wide[half];
    measured[half] = DecodeChunks(halves[half], [&spans](TextRun units, std::size_t at) {
      if (units.IsLatin1()) return;
      const std::u16string_view utf16 = units.Utf16();
      const auto is_wide = [](char16_t unit) { return unit >= 0x100; };
      const auto first = std::find_if(utf16.begin(), utf16.end(), is_wide);
      if (first == utf16.end()) return;
      const auto last = std::find_if(utf16.rbegin(), utf16.rend(), is_wide);
      const Span span{at + static_cast<std::size_t>(first - utf16.begin()),
                      at + utf16.size() - static_cast<std::size_t>(last - utf16.rbegin())};
      if (!spans.empty() && spans.back().end + kDecodedPart > span.start) {
        spans.back().end = span.end;  // the same part, or the next
      } else {
        spans.push_back(span);
      }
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
  std::vector<Span> wide_spans = wide[0];
  for (const Span& span : wide[1]) {
    wide_spans.push_back({first_length + span.start, first_length + span.end});
  }
  DecodedParts parts(length, wide_spans);
  AtOnce(
      !halves[1].empty(),
      [&] {
        DecodeChunks(halves[1],
                     [&](TextRun units, std::size_t at) { parts.Write(units, first_length + at); });
      },
      [&] {
        DecodeChunks(halves[0], [&](TextRun units, std::size_t at) { parts.Write(units, at); });
      });
  return std::move(parts).Text();
}

}  // namespace corvuna
