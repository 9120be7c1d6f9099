/*
 * Encodes blocks of bytes to escapes and decodes them back through the active kernel. A block's
 * end may split an escape, so the decoder carries one or two of its bytes into the next Decode,
 * and Finish settles what is left. Blocks must therefore come in stream order, with Finish last.
 */
#include "codec/ByteStreams.h"

#include <algorithm>
#include <utility>

#include "codec/kernels/Kernels.h"

namespace corvuna {

std::size_t EncodeBytesInto(std::string_view bytes, SpaceAs space, char* out) noexcept {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<std::size_t>(
      kernels::Active().encode_to_bytes(data, bytes.size(), space, out) - out);
}

std::size_t ByteDecoder::KeepPending(char* out) noexcept {
  ++kept_;
  std::copy_n(pending_, pending_size_, out);
  return std::exchange(pending_size_, 0);
}

ByteDecoder::Decoded ByteDecoder::Decode(std::string_view block, char* out) noexcept {
  auto* const start = reinterpret_cast<unsigned char*>(out);
  // The two bytes beyond the block's size are for a pending start that is kept: "%4" before "zz"
  // writes four bytes.
  const unsigned char* const end = start + block.size() + 2;
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
  std::size_t written = 0;
  std::size_t i = 0;
  // An escape cut short by the last block: complete it from this one.
  if (pending_size_ > 0) {
    // At most two bytes are borrowed from the block: "%4" before "1z" makes "%41", and reading
    // goes on at "z".
    unsigned char escape[3];
    std::copy_n(pending_, pending_size_, escape);
    const std::size_t taken = std::min(3 - pending_size_, block.size());
    std::copy_n(bytes, taken, escape + pending_size_);
    const kernels::DecodeResult result =
        kernels::Active().decode_bytes(escape, pending_size_ + taken, false, start, end);
    switch (result.status) {
      case kernels::DecodeStatus::kCutShort:
        std::copy_n(bytes, taken, pending_ + pending_size_);
        // A block of one byte may not be enough: "%" and then "4" leaves "%4" pending, and
        // pending_at_ still places the "%".
        pending_size_ += taken;
        read_ += block.size();
        return {0, false};
      case kernels::DecodeStatus::kBadEscape:
        if (malformed_ == Malformed::kStops) {
          bad_escape_at_ = pending_at_;
          return {0, true};
        }
        // The "%" and the digit after it stay; the block is read from its start.
        written = KeepPending(out);
        break;
      case kernels::DecodeStatus::kDecoded:
        written = result.written;
        i = taken;
        pending_size_ = 0;
        break;
    }
  }
  while (true) {
    const kernels::DecodeResult result =
        kernels::Active().decode_bytes(bytes + i, block.size() - i, false, start + written, end);
    written += result.written;
    if (result.status == kernels::DecodeStatus::kDecoded) break;
    if (result.status == kernels::DecodeStatus::kCutShort) {
      pending_size_ = block.size() - i - result.read;
      std::copy_n(block.data() + i + result.read, pending_size_, pending_);
      // read_ does not yet count this block: "ab%4" after 100 bytes gives 102.
      pending_at_ = read_ + i + result.read;
      break;
    }
    if (malformed_ == Malformed::kStops) {
      bad_escape_at_ = read_ + i + result.read;
      return {written, true};
    }
    // Only the "%" is passed over, so what follows it is read afresh: "%%41" gives "%A".
    out[written++] = '%';
    ++kept_;
    i += result.read + 1;
  }
  read_ += block.size();
  return {written, false};
}

std::optional<std::size_t> ByteDecoder::Finish(char* out) noexcept {
  if (pending_size_ == 0) return 0;
  if (malformed_ == Malformed::kKept) return KeepPending(out);
  bad_escape_at_ = pending_at_;
  return std::nullopt;
}

}  // namespace corvuna
