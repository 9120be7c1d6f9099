// The codec over streams of bytes, a block at a time, in constant memory:
// the escapes of URIEncodeUTF8 and FormEncodeUTF8 written as ASCII bytes, and
// the decoding of URIDecode without the reading as UTF-8, so that any bytes
// encode and decode back to exactly themselves. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/SpaceAs.h"

namespace corvuna {

// Writes the encoding of bytes into out, which has room for three bytes a
// byte; returns the encoding's length. Blocks encode independently.
std::size_t EncodeBytesInto(std::string_view bytes, SpaceAs space, char* out) noexcept;

// Decodes a stream whose blocks may cut an escape in two.
class ByteDecoder {
 public:
  // Decodes block into out, which has room for block.size() + 1 bytes (an
  // escape that the last block cut short ends here). Returns the number of
  // bytes written, or -1 at a malformed escape: a "%" not followed by two
  // hex digits, whose place in the stream BadEscapeAt() then gives.
  std::int64_t Decode(std::string_view block, char* out) noexcept;
  // The stream has ended: false when it ended inside an escape.
  bool Finish() noexcept;
  // Counted in bytes from the stream's start.
  std::uint64_t BadEscapeAt() const noexcept { return bad_escape_at_; }

 private:
  char pending_[2] = {};  // the start of an escape cut by a block's end
  std::size_t pending_size_ = 0;
  std::uint64_t pending_at_ = 0;
  std::uint64_t read_ = 0;  // the bytes before the current block
  std::uint64_t bad_escape_at_ = 0;
};

}  // namespace corvuna
