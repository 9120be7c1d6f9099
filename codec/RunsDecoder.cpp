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

std::size_t UnitsOf(std::span<const TextPart> parts) {
  std::size_t units = 0;
  for (const TextPart& part : parts) units += part.units.size();
  return units;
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

// The decoding of one half of a long text, taken a chunk at a time into
// parts of up to decoded_part units (Seams.h), each held in the width its
// units need, so that a few characters above U+00FF do not widen the whole
// text: a part starts in one byte a unit and is widened, once and whole,
// when such a unit comes into it. Each part has room for all it can take,
// so that it never moves as it grows.
class DecodedParts {
 public:
  // bound: the most units the half's decoding can have.
  explicit DecodedParts(std::size_t bound)
      : bound_(bound), part_(std::max<std::size_t>(CurrentSeams().decoded_part, 1)) {}

  void Append(TextRun units) {
    while (!units.empty()) {
      if (parts_.empty() || LastSize() == part_) {
        Latin1Text part;
        part.units.reserve(std::min(part_, bound_ - decoded_));
        parts_.emplace_back(std::move(part));
      }
      const TextRun piece = units.substr(0, std::min(part_ - LastSize(), units.size()));
      AppendToLast(piece);
      decoded_ += piece.size();
      units = units.substr(piece.size());
    }
  }

  // Appends the units write writes, at most most of them: straight into
  // the last part when it is UTF-16 with room for them, else into scratch
  // (room for most units) first. write takes where to write and returns
  // the end of what it wrote.
  template <typename Write>
  void AppendUtf16(std::size_t most, const Write& write, char16_t* scratch) {
    auto* wide = parts_.empty() ? nullptr : std::get_if<std::u16string>(&parts_.back());
    if (wide == nullptr || part_ - wide->size() < most) {
      const char16_t* end = write(scratch);
      Append(TextRun(std::u16string_view(scratch, static_cast<std::size_t>(end - scratch))));
      return;
    }
    const std::size_t at = wide->size();
    wide->resize_and_overwrite(at + most, [&](char16_t* out, std::size_t) {
      return static_cast<std::size_t>(write(out + at) - out);
    });
    decoded_ += wide->size() - at;
  }

  // The two halves' parts, in order: one text when there is one part, or
  // when no unit is above U+00FF.
  static CompactText Join(DecodedParts&& first, DecodedParts&& second) {
    MixedText mixed;
    bool wide = false;
    for (DecodedParts* half : {&first, &second}) {
      if (half->parts_.empty()) continue;
      // The last part may have been given more room than it took.
      std::visit([](auto& last) { Trim(last); }, half->parts_.back());
      for (Part& part : half->parts_) {
        wide = wide || std::holds_alternative<std::u16string>(part);
        mixed.parts.push_back(std::move(part));
      }
    }
    if (mixed.parts.empty()) return Latin1Text{};
    if (mixed.parts.size() == 1) {
      return std::visit([](auto& part) -> CompactText { return std::move(part); },
                        mixed.parts.front());
    }
    if (wide) return mixed;
    Latin1Text joined;
    std::size_t length = 0;
    for (const Part& part : mixed.parts) length += std::get<Latin1Text>(part).units.size();
    joined.units.reserve(length);
    for (const Part& part : mixed.parts) joined.units += std::get<Latin1Text>(part).units;
    return joined;
  }

 private:
  using Part = std::variant<std::u16string, Latin1Text>;

  std::size_t LastSize() const {
    return std::visit([](const auto& part) { return Size(part); }, parts_.back());
  }
  static std::size_t Size(const std::u16string& part) { return part.size(); }
  static std::size_t Size(const Latin1Text& part) { return part.units.size(); }
  static void Trim(std::u16string& part) { TrimDecoded(part); }
  static void Trim(Latin1Text& part) {
    if (part.units.size() < part.units.capacity() / 4 * 3) part.units.shrink_to_fit();
  }

  void AppendToLast(TextRun piece) {
    const kernels::Kernel& kernel = kernels::Active();
    if (auto* wide = std::get_if<std::u16string>(&parts_.back())) {
      if (!piece.IsLatin1()) {
        wide->append(piece.Utf16());
        return;
      }
      // (GCC 12's library hands the operation the new capacity where it
      // grows the string, so the lengths are kept here.)
      const std::size_t at = wide->size();
      wide->resize_and_overwrite(at + piece.size(), [&](char16_t* out, std::size_t) {
        kernel.widen(piece.Latin1Units(), piece.size(), out + at);
        return at + piece.size();
      });
      return;
    }
    std::string& narrow = std::get<Latin1Text>(parts_.back()).units;
    if (piece.IsLatin1()) {
      narrow.append(reinterpret_cast<const char*>(piece.Latin1Units()), piece.size());
      return;
    }
    const std::size_t at = narrow.size();
    std::size_t narrowed = 0;
    narrow.resize_and_overwrite(at + piece.size(), [&](char* out, std::size_t) {
      narrowed = kernel.narrow(piece.Utf16().data(), piece.size(),
                               reinterpret_cast<unsigned char*>(out) + at);
      return at + narrowed;
    });
    if (narrowed == piece.size()) return;
    // A unit above U+00FF: the part so far widened into room as large.
    std::u16string widened;
    widened.reserve(narrow.capacity());
    widened.resize_and_overwrite(narrow.size(), [&](char16_t* out, std::size_t) {
      kernel.widen(reinterpret_cast<const unsigned char*>(narrow.data()), narrow.size(), out);
      return narrow.size();
    });
    widened.append(piece.Utf16().substr(narrowed));
    parts_.back() = std::move(widened);
  }

  std::vector<Part> parts_;
  std::size_t bound_;
  std::size_t part_;  // units a part holds
  std::size_t decoded_ = 0;
};

// Decodes parts a chunk at a time into scratch memory that stays in cache
// (a Latin-1 chunk all ASCII decoded into bytes, which are then read as
// UTF-8; another widened first; one with no escape is its own decoding),
// each chunk ending where decoding cuts cleanly, and appends each chunk's
// decoding to out, in order. Returns the decoding's length and, if there is
// one, the position of its first bad escape, as DecodeInto reports them;
// nothing when a chunk has no place to end. Throws what out's growth throws.
std::optional<kernels::DecodeResult> DecodeChunks(std::span<const TextPart> parts,
                                                  DecodedParts& out) {
  std::array<char16_t, kMaxDecodeChunk> widened;
  std::array<char16_t, kMaxDecodeChunk> decoded;
  std::array<unsigned char, kMaxDecodeChunk> bytes;
  const std::size_t chunk =
      std::clamp<std::size_t>(CurrentSeams().decode_chunk, 8, kMaxDecodeChunk);
  std::size_t written = 0;
  for (const TextPart& part : parts) {
    for (std::size_t from = 0; from < part.units.size();) {
      const std::size_t end = ChunkEnd(part.units, from, chunk);
      if (end == 0) return std::nullopt;
      const char16_t* units = widened.data();
      if (part.units.IsLatin1()) {
        const unsigned char* latin1 = part.units.Latin1Units() + from;
        if (std::memchr(latin1, '%', end - from) == nullptr) {
          out.Append(TextRun::Latin1(latin1, end - from));
          written += end - from;
          from = end;
          continue;
        }
        if (IsAscii(latin1, end - from)) {
          // Its literal characters are ASCII, so their bytes are their UTF-8.
          const kernels::DecodeResult result = kernels::Active().decode_bytes(
              latin1, end - from, true, bytes.data(), bytes.data() + bytes.size());
          if (result.status != kernels::DecodeStatus::kDecoded) {
            return kernels::DecodeResult{result.status, part.at + from + result.read, written};
          }
          // No more units than bytes.
          std::size_t length = 0;
          out.AppendUtf16(
              result.written,
              [&](char16_t* to) {
                char16_t* to_end =
                    kernels::Active().utf8_to_utf16(bytes.data(), result.written, to);
                length = static_cast<std::size_t>(to_end - to);
                return to_end;
              },
              decoded.data());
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
      out.Append(TextRun(std::u16string_view(decoded.data(), result.written)));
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
  // A long text is decoded once, a chunk at a time into scratch memory that
  // stays in cache, from which each chunk goes into its half's parts.
  DecodedParts parts[2] = {DecodedParts(UnitsOf(halves[0])), DecodedParts(UnitsOf(halves[1]))};
  std::optional<kernels::DecodeResult> decoded[2];
  const auto decode = [&](int half) { decoded[half] = DecodeChunks(halves[half], parts[half]); };
  AtOnce(
      !halves[1].empty(), [&] { decode(1); }, [&] { decode(0); });
  if (!decoded[0] || !decoded[1]) return DecodeInPlace(text.Size(), halves[0], halves[1]);
  for (const std::optional<kernels::DecodeResult>& half : decoded) {
    if (half->status != kernels::DecodeStatus::kDecoded) ThrowInvalidEscape(half->read);
  }
  return DecodedParts::Join(std::move(parts[0]), std::move(parts[1]));
}

}  // namespace corvuna
