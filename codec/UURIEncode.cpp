#include "codec/UURIEncode.h"

#include <algorithm>
#include <cstring>

#include "codec/Length.h"
#include "codec/RunsDecoder.h"
#include "codec/RunsEncoder.h"
#include "codec/Seams.h"
#include "codec/kernels/Kernels.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna {
namespace {

using kernels::IsHighSurrogate;
using kernels::TextCounts;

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
  TrimDecoded(decoded);
  return decoded;
}

CompactText URIEncode(TextRuns text) { return EncodeRuns(text, SpaceAs::kEscape); }

CompactText FormEncode(TextRuns text) { return EncodeRuns(text, SpaceAs::kPlus); }

CompactText URIDecode(TextRuns text) { return DecodeRuns(text); }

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
