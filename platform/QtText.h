// The one place where text crosses between Qt and the rest of the program.
// Both sides are UTF-16, so the conversions copy code units unchanged (lone
// surrogates and U+0000 included).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace corvuna {

// A view of text's units, valid as long as text is.
inline std::u16string_view UnitsOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline std::u16string ToU16String(const QString& text) { return std::u16string(UnitsOf(text)); }

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace corvuna
