// Text between corvuna-cli's shared code (UTF-8) and the Windows API
// (UTF-16), and what Windows' errors say.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace corvuna::cli::windows {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A path as the API takes it: one too long for the old limit of 260
// characters made absolute and given the \\?\ prefix, which lifts it.
std::wstring ApiPath(const std::string& utf8);

// What an error says, as the Linux tool says the same one ("No such file or
// directory"), or as Windows says one of its own.
std::string ErrorText(DWORD error);

}  // namespace corvuna::cli::windows
