// System.h on Windows: the standard streams and files through the Win32
// API, bytes as they are (no CR LF translation, no Ctrl+Z as the end), and
// messages readable whatever the console's code page.
#include "cli/System.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "cli/windows/WindowsText.h"

namespace corvuna::cli {
namespace {

using windows::ErrorText;

// handle_ is an integer so that one Input class can hold a POSIX descriptor or a Windows handle;
// this turns it back for the API.
HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Writes until nothing is left, since one WriteFile may take less than it was given. error is set
// only on failure, and what was written before it stays written.
bool WriteAll(HANDLE handle, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit length, so a larger size would be cut by the cast. With pieces of
    // at most 1 GiB, 3 GiB goes out in three calls or more.
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// Both ends belong to the range: with 0x1100 to 0x115F, 0x115F is inside and 0x1160 is not.
struct Range {
  char32_t first;
  char32_t last;
};

// Characters that take two columns (East Asian wide and full-width ones,
// and emoji), and those that join the character before them and take none.
constexpr std::array<Range, 15> kWide = {{{0x1100, 0x115F},
                                          {0x2E80, 0x303E},
                                          {0x3041, 0x33FF},
                                          {0x3400, 0x4DBF},
                                          {0x4E00, 0x9FFF},
                                          {0xA000, 0xA4CF},
                                          {0xAC00, 0xD7A3},
                                          {0xF900, 0xFAFF},
                                          {0xFE30, 0xFE4F},
                                          {0xFF00, 0xFF60},
                                          {0xFFE0, 0xFFE6},
                                          {0x1F300, 0x1F64F},
                                          {0x1F900, 0x1F9FF},
                                          {0x20000, 0x2FFFD},
                                          {0x30000, 0x3FFFD}}};
constexpr std::array<Range, 10> kJoining = {{{0x0300, 0x036F},
                                             {0x0483, 0x0489},
                                             {0x0591, 0x05BD},
                                             {0x0610, 0x061A},
                                             {0x064B, 0x065F},
                                             {0x200B, 0x200F},
                                             {0x20D0, 0x20FF},
                                             {0xFE00, 0xFE0F},
                                             {0xFE20, 0xFE2F},
                                             {0xE0100, 0xE01EF}}};

// Looks through the ranges one by one, so the tables need no particular order.
template <std::size_t kSize>
bool In(const std::array<Range, kSize>& ranges, char32_t character) {
  return std::any_of(ranges.begin(), ranges.end(), [character](const Range& range) {
    return character >= range.first && character <= range.last;
  });
}

}  // namespace

void SetUpStandardStreams() {
  // The C runtime is not used for the streams, so nothing translates their
  // bytes; a stream the program was started without has no handle, and
  // every use of it fails as on a closed descriptor.
}

bool WriteStandardOutput(std::string_view bytes, std::string& error) {
  DWORD code = 0;
  if (WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, code)) return true;
  error = ErrorText(code);
  return false;
}

void WriteStandardError(std::string_view text) {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, which makes it the test for one. A pipe or a file
  // fails it and gets the UTF-8 bytes unchanged below.
  if (GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page.
    const std::wstring wide = windows::Wide(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  DWORD ignored = 0;
  // A failure is dropped: standard error is where it would have been reported.
  WriteAll(handle, text, ignored);
}

// Each early return leaves error_ set and owned_ untouched, so the destructor closes only a file
// that was really opened here. Standard input is borrowed and stays open.
Input::Input(const std::string& name) {
  if (name == "-") {
    handle_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
  } else {
    const std::wstring path = windows::ApiPath(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing file would be called a directory. It goes on to CreateFileW instead, whose error
    // says what is wrong. A real directory is caught here because CreateFileW, without
    // FILE_FLAG_BACKUP_SEMANTICS, would only report that access is denied.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error_ = "Is a directory";
      return;
    }
    // Full sharing lets the open succeed while another handle writes to the file, and lets the
    // file be opened for writing or replaced while it is being read.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error_ = ErrorText(GetLastError());
      return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    owned_ = true;
  }
  LARGE_INTEGER at{};
  // Moving by zero from FILE_CURRENT changes nothing and reports the position. It may not be 0 for
  // standard input that another program has partly read, and ReadAgain counts its offsets from
  // there.
  if (GetFileType(Handle(handle_)) == FILE_TYPE_DISK &&
      SetFilePointerEx(Handle(handle_), LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    start_ = at.QuadPart;
  }
}

Input::~Input() {
  if (owned_) CloseHandle(Handle(handle_));
}

bool Input::IsStandardOutput() const {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION input_file{};
  BY_HANDLE_FILE_INFORMATION output_file{};
  // Two handles are on the same file when the volume's serial number and both halves of the file
  // index agree. Failing to learn either file's identity counts as not the same.
  if (GetFileType(Handle(handle_)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(Handle(handle_), &input_file) ||
      !GetFileInformationByHandle(output, &output_file) ||
      input_file.dwVolumeSerialNumber != output_file.dwVolumeSerialNumber ||
      input_file.nFileIndexHigh != output_file.nFileIndexHigh ||
      input_file.nFileIndexLow != output_file.nFileIndexLow) {
    return false;
  }
  LARGE_INTEGER at{};
  LARGE_INTEGER size{};
  // The same file matters only while there is input left to read, since output could then
  // overwrite it or come back as input. At the end, or with an empty file, the answer is false.
  return SetFilePointerEx(Handle(handle_), LARGE_INTEGER{}, &at, FILE_CURRENT) &&
         GetFileSizeEx(Handle(handle_), &size) && at.QuadPart < size.QuadPart;
}

std::ptrdiff_t Input::Read(std::span<char> buffer) {
  DWORD got = 0;
  // At the end of a file ReadFile succeeds with got at 0, which is how the caller sees the end.
  if (ReadFile(Handle(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    return got;
  }
  const DWORD error = GetLastError();
  // A pipe whose writer has closed it has ended.
  if (error == ERROR_BROKEN_PIPE) return 0;
  error_ = ErrorText(error);
  return -1;
}

std::ptrdiff_t Input::ReadAgain(std::uint64_t offset, std::span<char> buffer) {
  if (start_ < 0) return -1;
  OVERLAPPED at{};
  const auto position = static_cast<std::uint64_t>(start_) + offset;
  // OVERLAPPED takes the 64-bit position in two halves. With start_ 16 and offset 4294967296 the
  // position is 4294967312, giving Offset 16 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD got = 0;
  if (!ReadFile(Handle(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, &at)) {
    // Given an explicit position at or past the end, ReadFile fails with ERROR_HANDLE_EOF rather
    // than reading nothing, so that is turned into the 0 that means the end. Other failures give
    // -1 and leave error_ as it was.
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

int CharacterWidth(char32_t character) {
  // Control characters, 0x7F to 0x9F among them, have no width, and -1 says so as wcwidth does.
  // Past this test, 0x0301 gives 0, 0x4E00 gives 2, and a character in neither table, such as "a",
  // gives 1.
  if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return -1;
  if (In(kJoining, character)) return 0;
  return In(kWide, character) ? 2 : 1;
}

std::string_view SystemHelp() {
  return "Examples, in cmd:\n"
         "  type in.txt | corvuna-cli encode -t raw > out.txt\n"
         "  corvuna-cli decode \"C:\\Users\\Me\\capture.txt\" -o capture.bin\n"
         "\n"
         "Standard input and output are bytes as they are: no CR LF is added and no\n"
         "Ctrl+Z ends the input. Messages go to a console as UTF-16, whatever its code\n"
         "page, and to a pipe or a file as UTF-8.\n"
         "-o FILE is put in place with ReplaceFileW, which keeps FILE's attributes,\n"
         "security descriptor and alternate data streams, or written in place where it\n"
         "cannot be (a file with other hard links); NUL, CON and pipes are written\n"
         "directly. A read-only FILE is refused; one that another program holds open is\n"
         "reported by name and left as it was. Ctrl+C, Ctrl+Break or closing the console\n"
         "leave no temporary file.\n";
}

std::string_view ManualPointer() { return {}; }

}  // namespace corvuna::cli
