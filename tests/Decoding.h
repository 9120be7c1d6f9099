// A decoding as a value, so that two can be compared: the text, or where
// the first malformed escape stands. The runs tests and the runs fuzzer
// share it.
#pragma once

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "codec/UURIEncode.h"
#include "failure/Exception.h"

namespace corvuna {

// A compact text in UTF-16; nothing when it is not held in one byte a unit
// exactly when it can be, all of its units below U+0100.
inline std::optional<std::u16string> Unpacked(const CompactText& text) {
  std::u16string units = ToUtf16(text);
  const bool can_be_narrow =
      std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit <= 0xFF; });
  if (std::holds_alternative<Latin1Text>(text) != can_be_narrow) return std::nullopt;
  return units;
}
inline std::optional<std::u16string> Unpacked(std::u16string text) { return text; }

struct Decoded {
  std::optional<std::u16string> text;  // nothing when held in the wrong width
  std::optional<std::size_t> error;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

template <typename Text>
Decoded DecodeOf(const Text& text) {
  try {
    return {Unpacked(URIDecode(text)), std::nullopt};
  } catch (const EConvertError& error) {
    return {u"", error.Position()};
  }
}

inline void PrintTo(const Decoded& decoded, std::ostream* os) {
  *os << (decoded.error  ? "error at " + std::to_string(*decoded.error)
          : decoded.text ? std::to_string(decoded.text->size()) + " units"
                         : std::string("held in the wrong width"));
}

}  // namespace corvuna
