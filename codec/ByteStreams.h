// The codec over streams of bytes, a block at a time, in constant memory:
// the escapes of URIEncodeUTF8 and FormEncodeUTF8 written as ASCII bytes, and
// the decoding of URIDecode without the reading as UTF-8, so that any bytes
// encode and decode back to exactly themselves. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "codec/SpaceAs.h"

namespace corvuna {

// Writes the encoding of bytes into out, which has room for three bytes a
// byte; returns the encoding's length. Blocks encode independently.
std::size_t EncodeBytesInto(std::string_view bytes, SpaceAs space, char* out) noexcept;

// Decodes a stream whose blocks may cut an escape in two.
class ByteDecoder {
 public:
  // What a "%" not followed by two hex digits does: stop the stream
  // (strict, as the window decodes), or stay as it stands and be counted
  // (lenient, as Python's unquote and Perl's uri_unescape take it).
  enum class Malformed { kStops, kKept };

  explicit ByteDecoder(Malformed malformed = Malformed::kStops) : malformed_(malformed) {}

  struct Decoded {
    std::size_t written;  // with a malformed escape, what was decoded before it
    bool malformed;       // stopped at one, which BadEscapeAt() places
  };
  // Decodes block into out, which has room for block.size() + 2 bytes (an
  // escape that the last block cut short ends here, or stays as it stands).
  Decoded Decode(std::string_view block, char* out) noexcept;
  // The stream has ended: the bytes its end adds to out (room for 2; an
  // escape cut short by the end, kept), or nothing when that escape stops it.
  std::optional<std::size_t> Finish(char* out) noexcept;
  // Counted in bytes from the stream's start.
  std::uint64_t BadEscapeAt() const noexcept { return bad_escape_at_; }
  // How many malformed escapes stayed as they stand.
  std::uint64_t KeptEscapes() const noexcept { return kept_; }

 private:
  // Keeps what is pending (a "%", perhaps a digit) as it stands, at out;
  // returns its length.
  std::size_t KeepPending(char* out) noexcept;

  Malformed malformed_;
  char pending_[2] = {};  // the start of an escape cut by a block's end
  std::size_t pending_size_ = 0;
  std::uint64_t pending_at_ = 0;
  std::uint64_t read_ = 0;  // the bytes before the current block
  std::uint64_t bad_escape_at_ = 0;
  std::uint64_t kept_ = 0;
};

}  // namespace corvuna
