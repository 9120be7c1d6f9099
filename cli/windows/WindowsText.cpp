/*
 * Carries text between UTF-8 and the UTF-16 of the Windows API. Paths come in through Wide and may
 * be lengthened for the API; system messages go out through Narrow, cut to one line.
 */
#include "cli/windows/WindowsText.h"

#include "codec/Utf8.h"

namespace corvuna::cli::windows {

std::wstring Wide(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::string Narrow(std::wstring_view utf16) {
  return Utf16ToUtf8({reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()});
}

std::wstring ApiPath(const std::string& utf8) {
  std::wstring path = Wide(utf8);
  // MAX_PATH is 260, so a path of 247 units goes as given and one of 248 is made absolute.
  if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\")) return path;
  // The prefix turns off the API's own resolving of relative parts and forward slashes, so that is
  // done first.
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  // The first call's size counts the closing null and the second's result does not, so this drops
  // it.
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  // \\server\share becomes \\?\UNC\server\share.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_INVALID_HANDLE:
      return "Bad file descriptor";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
    case ERROR_DIRECTORY:
      return "Is a directory";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring said = length > 0 ? std::wstring(text, length) : L"Error " + std::to_wstring(error);
  // Where no message was found text is still null, which LocalFree accepts.
  LocalFree(text);
  // One line, without the full stop and line break Windows ends it with.
  while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L'.')) {
    said.pop_back();
  }
  return Narrow(said);
}

}  // namespace corvuna::cli::windows
