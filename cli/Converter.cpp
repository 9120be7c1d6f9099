#include "cli/Converter.h"

#include "codec/UrlType.h"

namespace corvuna::cli {

Converter::Converter(Operation operation, std::size_t max_block)
    : operation_(operation),
      // An encoding is at most three bytes a byte, the prefix and held start included.
      buffer_(std::make_unique_for_overwrite<char[]>(3 * (max_block + 2 * kUrlPrefixBytes.size()))),
      started_(operation != Operation::kEncodeUrl) {}

std::optional<std::string_view> Converter::Convert(std::string_view block) {
  switch (operation_) {
    case Operation::kDecode: {
      const std::int64_t written = decoder_.Decode(block, buffer_.get());
      if (written < 0) return std::nullopt;
      return std::string_view(buffer_.get(), static_cast<std::size_t>(written));
    }
    case Operation::kEncodeString:
      return std::string_view(buffer_.get(), EncodeBytesInto(block, SpaceAs::kPlus, buffer_.get()));
    case Operation::kEncodeRaw:
      return std::string_view(buffer_.get(),
                              EncodeBytesInto(block, SpaceAs::kEscape, buffer_.get()));
    case Operation::kEncodeUrl:
      if (started_) {
        return std::string_view(buffer_.get(),
                                EncodeBytesInto(block, SpaceAs::kEscape, buffer_.get()));
      }
      // Hold the input back until its first seven bytes are known.
      const std::size_t taken = std::min(kUrlPrefixBytes.size() - start_.size(), block.size());
      start_.append(block.substr(0, taken));
      if (start_.size() < kUrlPrefixBytes.size()) return std::string_view();
      return EncodeWithStart(block.substr(taken));
  }
  return std::nullopt;
}

std::string_view Converter::EncodeWithStart(std::string_view block) {
  started_ = true;
  char* out = buffer_.get();
  if (start_ != kUrlPrefixBytes) out += EncodeBytesInto(kUrlPrefixBytes, SpaceAs::kEscape, out);
  out += EncodeBytesInto(start_, SpaceAs::kEscape, out);
  out += EncodeBytesInto(block, SpaceAs::kEscape, out);
  return std::string_view(buffer_.get(), static_cast<std::size_t>(out - buffer_.get()));
}

std::optional<std::string_view> Converter::Finish() {
  if (operation_ == Operation::kDecode) {
    if (!decoder_.Finish()) return std::nullopt;
    return std::string_view();
  }
  // An input shorter than the prefix; an empty one, as in the window, gives nothing.
  if (!started_ && !start_.empty()) return EncodeWithStart({});
  return std::string_view();
}

}  // namespace corvuna::cli
