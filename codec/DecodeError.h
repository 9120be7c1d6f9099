// The one failure of decoding: a "%" not followed by two hex digits.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvuna {

// The failure's message; its "%" is literal text.
inline constexpr std::string_view kInvalidEscapeMessage =
    "String to be decoded contains invalid % escape sequence";

// Throws EConvertError for the malformed escape whose "%" stands at
// percent in the text.
[[noreturn]] void ThrowInvalidEscape(std::size_t percent);

}  // namespace corvuna
