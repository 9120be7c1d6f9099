// A decoding as a value, so that two can be compared: the text, or where
// the first malformed escape stands. The runs tests and the runs fuzzer
// share it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "codec/UURIEncode.h"
#include "failure/Exception.h"

namespace corvuna {

struct Decoded {
  std::u16string text;
  std::optional<std::size_t> error;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

template <typename Text>
Decoded DecodeOf(const Text& text) {
  try {
    return {URIDecode(text), std::nullopt};
  } catch (const EConvertError& error) {
    return {u"", error.Position()};
  }
}

inline void PrintTo(const Decoded& decoded, std::ostream* os) {
  *os << (decoded.error ? "error at " + std::to_string(*decoded.error)
                        : std::to_string(decoded.text.size()) + " units");
}

}  // namespace corvuna
