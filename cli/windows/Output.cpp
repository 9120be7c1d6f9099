// Output.h on Windows:
//
// - standard output is written as the output comes;
// - what is not a file on a disk (NUL, CON, a pipe) is opened and written
//   directly;
// - a file is written to a temporary file beside it, flushed, and put in
//   its place by ReplaceFileW, which gives the new file FILE's attributes,
//   security descriptor and alternate data streams, or fails where it
//   cannot (a new FILE is moved into place). FILE is then the old file or
//   the whole new one;
// - a file with other hard links, one that ReplaceFileW cannot replace
//   keeping what it has, or one beside which no temporary file can be made
//   is written in place, once the whole output exists in a temporary file
//   (beside it, or in the user's temporary folder): FILE keeps its links
//   and all it had. The copy is the commit, which Ctrl+C, Ctrl+Break and
//   closing the console wait for; should it fail (a full disk), FILE is left
//   part written and the temporary file, which holds the whole output, is
//   kept and named.
//
// A read-only FILE is refused, as on Linux; a FILE that another program
// holds open is reported by name and left as it was. Ctrl+C, Ctrl+Break and
// closing the console remove the temporary file before the program ends.
#include "cli/Output.h"

#include <windows.h>

#include <atomic>
#include <random>
#include <utility>
#include <vector>

#include "cli/Messages.h"
#include "cli/System.h"
#include "cli/windows/WindowsText.h"

namespace corvuna::cli {
namespace {

using windows::ApiPath;
using windows::ErrorText;

// The temporary file's path, for the console's control handler, which runs
// on a thread of its own while the program goes on.
wchar_t g_temporary[32768];
std::atomic<bool> g_has_temporary = false;
std::atomic<bool> g_committing = false;

// Ctrl+C, Ctrl+Break, the console closed: the temporary file goes (at once,
// or as soon as the program's own handle on it closes, when it ends), once
// a commit under way has finished; then the program ends as it would have.
BOOL WINAPI OnConsoleControl(DWORD) {
  // Closing the console leaves the program five seconds.
  for (int waited = 0; g_committing && waited < 4000; waited += 10) Sleep(10);
  if (g_has_temporary) DeleteFileW(g_temporary);
  return FALSE;
}

std::wstring Directory(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash == 0 ? 1 : slash);
}

std::wstring Name(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

bool WriteAll(HANDLE handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(handle, bytes, chunk, &written, nullptr)) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

class File final : public OutputFile {
 public:
  enum class Mode { kDirect, kReplace, kInPlace };

  ~File() override {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    RemoveTemporary();
  }

  bool Open(const std::string& given) override;
  bool Write(std::string_view bytes) override;
  bool Commit() override;
  bool OpenTemporary(const std::wstring& directory, const std::wstring& prefix);
  bool Replace();
  bool CopyInPlace();
  void RemoveTemporary();
  void KeepTemporary() {
    temporary.clear();
    g_has_temporary = false;
  }
  void Failed(DWORD error) const { Say(Quoted(path) + ": " + ErrorText(error)); }

  Mode mode = Mode::kDirect;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;     // as given
  std::wstring target;  // as the API takes it
  std::wstring temporary;
  bool existed = false;
};

bool File::OpenTemporary(const std::wstring& directory, const std::wstring& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = directory + L"\\" + prefix + std::to_wstring(random() % 1000000);
    if (name.size() >= std::size(g_temporary)) return false;
    // Others may read it, and the control handler may delete it while it is open.
    handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      temporary = name;
      std::copy(name.begin(), name.end(), g_temporary);
      g_temporary[name.size()] = L'\0';
      g_has_temporary = true;
      SetConsoleCtrlHandler(OnConsoleControl, TRUE);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

void File::RemoveTemporary() {
  if (temporary.empty()) return;
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  DeleteFileW(temporary.c_str());
  KeepTemporary();
}

bool File::Open(const std::string& given) {
  path = given;
  target = ApiPath(path);
  // What FILE is: nothing yet, a file on a disk, or what is written to
  // directly (a device, a pipe).
  const HANDLE probe =
      CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      Failed(error);
      return false;
    }
  } else {
    existed = true;
    const DWORD type = GetFileType(probe);
    const bool known = GetFileInformationByHandle(probe, &information) != 0;
    CloseHandle(probe);
    if (type != FILE_TYPE_DISK) {
      mode = Mode::kDirect;
      handle = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
      if (handle == INVALID_HANDLE_VALUE) Failed(GetLastError());
      return handle != INVALID_HANDLE_VALUE;
    }
    if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Failed(ERROR_DIRECTORY);
      return false;
    }
    // Replaced only where the user may write it; held open by another
    // program, it is said now, and left as it is.
    const HANDLE writable = CreateFileW(target.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (writable == INVALID_HANDLE_VALUE) {
      Failed(GetLastError());
      return false;
    }
    CloseHandle(writable);
  }
  const std::wstring directory = Directory(target);
  const std::wstring prefix = Name(target) + L".corvuna-";
  const bool linked = existed && information.nNumberOfLinks > 1;
  if (!linked && OpenTemporary(directory, prefix)) {
    mode = Mode::kReplace;
    return true;
  }
  if (!existed) {
    Failed(GetLastError());
    return false;
  }
  mode = Mode::kInPlace;
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (OpenTemporary(directory, prefix) ||
      (length > 0 && OpenTemporary(std::wstring(folder, length - 1), L"corvuna-"))) {
    return true;
  }
  Say(Quoted(path) + ": no temporary file can be made: " + ErrorText(GetLastError()));
  return false;
}

bool File::Commit() {
  switch (mode) {
    case Mode::kDirect:
      if (CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE))) return true;
      Failed(GetLastError());
      return false;
    case Mode::kReplace:
      return Replace();
    case Mode::kInPlace:
      return CopyInPlace();
  }
  return false;
}

bool File::Replace() {
  if (!FlushFileBuffers(handle)) {
    Failed(GetLastError());
    return false;
  }
  CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE));
  g_committing = true;
  const bool replaced =
      existed ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr) != 0
              : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  const DWORD error = GetLastError();
  if (replaced) {
    KeepTemporary();  // it is FILE now
    g_committing = false;
    return true;
  }
  g_committing = false;
  // Another program holds FILE: said, and FILE left as it was.
  if (!existed || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
      error == ERROR_ACCESS_DENIED) {
    Failed(error);
    return false;
  }
  // FILE could not be replaced keeping all it has: it is written in place.
  handle = CreateFileW(temporary.c_str(), GENERIC_READ | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Failed(GetLastError());
    return false;
  }
  return CopyInPlace();
}

bool File::CopyInPlace() {
  g_committing = true;
  const HANDLE into = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  existed ? TRUNCATE_EXISTING : CREATE_ALWAYS, 0, nullptr);
  if (into == INVALID_HANDLE_VALUE) {
    g_committing = false;
    Failed(GetLastError());
    return false;
  }
  std::vector<char> block(std::size_t{1} << 17);
  DWORD error = SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ? 0 : GetLastError();
  while (error == 0) {
    DWORD got = 0;
    if (!ReadFile(handle, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
      error = GetLastError();
    } else if (got == 0) {
      break;
    } else if (!WriteAll(into, block.data(), got)) {
      error = GetLastError();
    }
  }
  if (error == 0 && !FlushFileBuffers(into)) error = GetLastError();
  CloseHandle(into);
  if (error != 0) {
    Say(Quoted(path) + ": " + ErrorText(error) +
        "; it is left part written, and the whole output is kept in " +
        Quoted(windows::Narrow(temporary)));
    CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE));
    KeepTemporary();
    g_committing = false;
    return false;
  }
  RemoveTemporary();
  g_committing = false;
  return true;
}

bool File::Write(std::string_view bytes) {
  if (WriteAll(handle, bytes.data(), bytes.size())) return true;
  Failed(GetLastError());
  return false;
}

}  // namespace

std::unique_ptr<OutputFile> MakeOutputFile() { return std::make_unique<File>(); }

}  // namespace corvuna::cli
