#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

#include "platform/TMisc.h"

namespace corvuna {

void TMisc::Open(std::u16string_view sCommand) {
  // The shell wants the link null-terminated, and empty parameters and
  // directory as strings, not null pointers.
  const std::u16string file(sCommand);
  static const wchar_t kEmpty[] = L"";
  ShellExecuteW(nullptr, L"OPEN", reinterpret_cast<const wchar_t*>(file.c_str()), kEmpty, kEmpty,
                SW_SHOWNORMAL);
}

}  // namespace corvuna
