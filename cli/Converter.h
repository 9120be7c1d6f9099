// One input converted as the window's commands convert it, given a block at
// a time: bytes in, bytes out, in memory that does not grow with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/ByteStreams.h"

namespace corvuna::cli {

enum class Operation {
  kEncodeUrl,     // "URL": "http://" in front unless the input begins with it, then escapes
  kEncodeString,  // "String": escapes, a space as "+"
  kEncodeRaw,     // escapes alone, so that decoding gives the bytes back
  kDecode,        // escapes back to their bytes
};

class Converter {
 public:
  // Blocks are at most max_block bytes. A malformed escape stops a decoding,
  // or stays as it stands.
  Converter(Operation operation, std::size_t max_block,
            ByteDecoder::Malformed malformed = ByteDecoder::Malformed::kStops);

  struct Converted {
    std::string_view bytes;  // valid until the next call
    // At a malformed escape, whose place BadEscapeAt() gives: bytes are
    // what came before it, and the input ends there.
    bool malformed = false;
  };
  Converted Convert(std::string_view block);
  // What the end of the input adds.
  Converted Finish();
  std::uint64_t BadEscapeAt() const { return decoder_.BadEscapeAt(); }
  std::uint64_t KeptEscapes() const { return decoder_.KeptEscapes(); }

 private:
  // Encodes the start held back for the "http://" rule, and then block.
  std::string_view EncodeWithStart(std::string_view block);

  Operation operation_;
  std::unique_ptr<char[]> buffer_;
  ByteDecoder decoder_;
  // The URL type decides on the input's first seven bytes.
  std::string start_;
  bool started_ = false;
};

}  // namespace corvuna::cli
