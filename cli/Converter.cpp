/*
 * Turns each block into bytes in one buffer that the object owns and reuses, so a result must be
 * used before the next call. Convert is called for the blocks in order and Finish once after them.
 * Encoding a URL is the only encoding with state between blocks: start_ collects the first bytes
 * until started_ is set.
 */
#include "cli/Converter.h"

#include "codec/UrlType.h"

namespace corvuna::cli {

Converter::Converter(Operation operation, std::size_t max_block, ByteDecoder::Malformed malformed)
    : operation_(operation),
      // An encoding is at most three bytes a byte, the prefix and held start included.
      buffer_(std::make_unique_for_overwrite<char[]>(3 * (max_block + 2 * kUrlPrefixBytes.size()))),
      decoder_(malformed),
      started_(operation != Operation::kEncodeUrl) {}

Converter::Converted Converter::Convert(std::string_view block) {
  switch (operation_) {
    case Operation::kDecode: {
      const ByteDecoder::Decoded decoded = decoder_.Decode(block, buffer_.get());
      return {std::string_view(buffer_.get(), decoded.written), decoded.malformed};
    }
    case Operation::kEncodeString:
      return {
          std::string_view(buffer_.get(), EncodeBytesInto(block, SpaceAs::kPlus, buffer_.get()))};
    case Operation::kEncodeRaw:
      return {
          std::string_view(buffer_.get(), EncodeBytesInto(block, SpaceAs::kEscape, buffer_.get()))};
    case Operation::kEncodeUrl:
      if (started_) {
        return {std::string_view(buffer_.get(),
                                 EncodeBytesInto(block, SpaceAs::kEscape, buffer_.get()))};
      }
      // Hold the input back until its first seven bytes are known.
      const std::size_t taken = std::min(kUrlPrefixBytes.size() - start_.size(), block.size());
      start_.append(block.substr(0, taken));
      if (start_.size() < kUrlPrefixBytes.size()) return {};
      return {EncodeWithStart(block.substr(taken))};
  }
  return {};
}

std::string_view Converter::EncodeWithStart(std::string_view block) {
  started_ = true;
  char* out = buffer_.get();
  if (start_ != kUrlPrefixBytes) out += EncodeBytesInto(kUrlPrefixBytes, SpaceAs::kEscape, out);
  out += EncodeBytesInto(start_, SpaceAs::kEscape, out);
  out += EncodeBytesInto(block, SpaceAs::kEscape, out);
  return std::string_view(buffer_.get(), static_cast<std::size_t>(out - buffer_.get()));
}

Converter::Converted Converter::Finish() {
  // A decoding that ends badly gives no bytes here, only the malformed mark.
  if (operation_ == Operation::kDecode) {
    const std::optional<std::size_t> end = decoder_.Finish(buffer_.get());
    if (!end) return {{}, true};
    return {std::string_view(buffer_.get(), *end)};
  }
  // An input shorter than the prefix; an empty one, as in the window, gives nothing.
  if (!started_ && !start_.empty()) return {EncodeWithStart({})};
  return {};
}

}  // namespace corvuna::cli
