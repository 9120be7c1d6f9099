#include "codec/ByteStreams.h"

#include <algorithm>

#include "codec/kernels/Kernels.h"

namespace corvuna {

std::size_t EncodeBytesInto(std::string_view bytes, SpaceAs space, char* out) noexcept {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<std::size_t>(
      kernels::Active().encode_to_bytes(data, bytes.size(), space, out) - out);
}

std::int64_t ByteDecoder::Decode(std::string_view block, char* out) noexcept {
  auto* written = reinterpret_cast<unsigned char*>(out);
  const unsigned char* const end = written + block.size() + 1;
  // An escape cut short by the last block: complete it from this one.
  if (pending_size_ > 0) {
    unsigned char escape[3];
    std::copy_n(pending_, pending_size_, escape);
    const std::size_t taken = std::min(3 - pending_size_, block.size());
    std::copy_n(block.data(), taken, escape + pending_size_);
    const kernels::DecodeResult result =
        kernels::Active().decode_bytes(escape, pending_size_ + taken, false, written, end);
    if (result.status == kernels::DecodeStatus::kBadEscape) {
      bad_escape_at_ = pending_at_;
      return -1;
    }
    if (result.status == kernels::DecodeStatus::kCutShort) {
      std::copy_n(block.data(), taken, pending_ + pending_size_);
      pending_size_ += taken;
      read_ += block.size();
      return 0;
    }
    written += result.written;
    block.remove_prefix(taken);
    read_ += taken;
    pending_size_ = 0;
  }
  const kernels::DecodeResult result = kernels::Active().decode_bytes(
      reinterpret_cast<const unsigned char*>(block.data()), block.size(), false, written, end);
  written += result.written;
  switch (result.status) {
    case kernels::DecodeStatus::kBadEscape:
      bad_escape_at_ = read_ + result.read;
      return -1;
    case kernels::DecodeStatus::kCutShort:
      pending_size_ = block.size() - result.read;
      std::copy_n(block.data() + result.read, pending_size_, pending_);
      pending_at_ = read_ + result.read;
      break;
    case kernels::DecodeStatus::kDecoded:
      break;
  }
  read_ += block.size();
  return written - reinterpret_cast<unsigned char*>(out);
}

bool ByteDecoder::Finish() noexcept {
  if (pending_size_ == 0) return true;
  bad_escape_at_ = pending_at_;
  return false;
}

}  // namespace corvuna
