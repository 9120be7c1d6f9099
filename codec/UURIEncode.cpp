#include "codec/UURIEncode.h"

#include <array>
#include <cstdint>

#include "codec/Exception.h"
#include "codec/Length.h"
#include "codec/Utf8.h"

namespace corvuna {
namespace {

// RFC 3986's unreserved characters, one bit per byte value: byte b is bit
// b % 8 of entry b / 8.
constexpr std::array<std::uint8_t, 32> kUnreserved = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, 0x87, 0xFE, 0xFF, 0xFF, 0x47,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr bool IsUnreserved(std::uint8_t byte) {
  return ((kUnreserved[byte >> 3] >> (byte & 7)) & 1) != 0;
}

constexpr std::array<char16_t, 16> kHexDigits = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                                 u'8', u'9', u'A', u'B', u'C', u'D', u'E', u'F'};

// The value of each byte as a hex digit, or -1.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> table{};
  for (auto& value : table) value = -1;
  for (std::int8_t digit = 0; digit < 16; ++digit) {
    const auto upper = static_cast<std::uint8_t>("0123456789ABCDEF"[digit]);
    const auto lower = static_cast<std::uint8_t>("0123456789abcdef"[digit]);
    table[upper] = digit;
    table[lower] = digit;
  }
  return table;
}();

enum class SpaceAs { kEscape, kPlus };

std::u16string Encode(std::string_view bytes, SpaceAs space) {
  std::size_t escaped = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    escaped += !IsUnreserved(byte) && !(space == SpaceAs::kPlus && byte == ' ');
  }
  std::u16string text(CheckedLength(bytes.size(), escaped, 2, std::u16string().max_size()), u'\0');

  char16_t* out = text.data();
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (IsUnreserved(byte)) {
      *out++ = byte;
    } else if (space == SpaceAs::kPlus && byte == ' ') {
      *out++ = u'+';
    } else {
      out[0] = u'%';
      out[1] = kHexDigits[byte >> 4];
      out[2] = kHexDigits[byte & 0xF];
      out += 3;
    }
  }
  return text;
}

[[noreturn]] void ThrowInvalidEscape() { throw EConvertError(std::string(kInvalidEscapeMessage)); }

// Resolves the escapes of a UTF-8 byte string into the bytes they name.
std::string DecodeEscapes(std::string_view bytes) {
  // Every "%" of a well-formed input starts a three-byte escape that gives one
  // byte; an input with a bad escape fails before the size matters.
  const std::size_t percents = CountPercentSigns(bytes);
  std::string decoded(bytes.size() >= 2 * percents ? bytes.size() - 2 * percents : 0, '\0');

  char* out = decoded.data();
  const char* const out_end = out + decoded.size();
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    // Input left over with no room for it means a bad escape lies ahead.
    if (out == out_end) ThrowInvalidEscape();
    if (bytes[i] != '%') {
      *out++ = bytes[i++];
      continue;
    }
    if (n - i < 3) ThrowInvalidEscape();
    const int high = kHexValue[static_cast<std::uint8_t>(bytes[i + 1])];
    const int low = kHexValue[static_cast<std::uint8_t>(bytes[i + 2])];
    if (high < 0 || low < 0) ThrowInvalidEscape();
    *out++ = static_cast<char>(high << 4 | low);
    i += 3;
  }
  return decoded;
}

}  // namespace

std::u16string URIEncodeUTF8(std::string_view bytes) { return Encode(bytes, SpaceAs::kEscape); }

std::u16string FormEncodeUTF8(std::string_view bytes) { return Encode(bytes, SpaceAs::kPlus); }

std::u16string URIEncode(std::u16string_view text) { return URIEncodeUTF8(Utf16ToUtf8(text)); }

std::u16string FormEncode(std::u16string_view text) { return FormEncodeUTF8(Utf16ToUtf8(text)); }

std::u16string URIDecode(std::u16string_view text) {
  return Utf8ToUtf16(DecodeEscapes(Utf16ToUtf8(text)));
}

std::size_t CountPercentSigns(std::string_view bytes) {
  std::size_t count = 0;
  for (const char c : bytes) count += c == '%';
  return count;
}

}  // namespace corvuna
