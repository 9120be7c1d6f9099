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
// exactly when it can be, all of its units below U+0100, or in parts of
// which one held in two bytes a unit needs none.
inline std::optional<std::u16string> Unpacked(const CompactText& text) {
  const auto narrow = [](std::u16string_view units) {
    return std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit <= 0xFF; });
  };
  std::u16string units = ToUtf16(text);
  if (const auto* mixed = std::get_if<MixedText>(&text)) {
    for (const auto& part : mixed->parts) {
      const auto* wide = std::get_if<std::u16string>(&part);
      if (wide != nullptr && narrow(*wide)) return std::nullopt;
    }
    return narrow(units) ? std::nullopt : std::optional(units);
  }
  if (std::holds_alternative<Latin1Text>(text) != narrow(units)) return std::nullopt;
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
