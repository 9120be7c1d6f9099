// The "URL" type's one rule of its own: a text that does not begin with this
// prefix, exactly (case and all), gets it put in front before it is encoded.
#pragma once

#include <string_view>

namespace corvuna {

inline constexpr std::u16string_view kUrlPrefix = u"http://";
// The same as UTF-8 bytes: ASCII, so a text begins with the one exactly when
// its UTF-8 form begins with the other.
inline constexpr std::string_view kUrlPrefixBytes = "http://";

}  // namespace corvuna
