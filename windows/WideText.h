// Text crossing between the core (char16_t) and the Windows API (wchar_t):
// on Windows both are UTF-16 code units, so the units are only seen as the
// other type.
#pragma once

#include <string>
#include <string_view>

namespace corvuna::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows keeps text in 16-bit units");

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string Core(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// A text the API takes null-terminated.
inline std::wstring Terminated(std::u16string_view text) {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

}  // namespace corvuna::windows
