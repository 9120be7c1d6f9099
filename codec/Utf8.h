// Conversions between text (UTF-16) and UTF-8 byte strings. Neither fails on
// ill-formed input: what has no proper form becomes U+FFFD. Both throw
// EOutOfMemory (failure/Exception.h) or std::bad_alloc when the result cannot
// be held, and nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvuna {

// The whole text in one pass; U+0000 is kept, a surrogate pair becomes one
// four-byte sequence and a lone surrogate becomes EF BF BD (U+FFFD).
std::string Utf16ToUtf8(std::u16string_view text);

// The whole byte string in one pass; each maximal ill-formed subpart becomes
// one U+FFFD, as the Unicode standard recommends.
std::u16string Utf8ToUtf16(std::string_view bytes);

// Whether bytes are well-formed UTF-8: no stray or missing continuation
// byte, no overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view bytes) noexcept;

// How many of size Latin-1 units are beyond ASCII (their UTF-8 takes two
// bytes). Throws nothing.
std::size_t Latin1UnitsBeyondAscii(const unsigned char* units, std::size_t size) noexcept;

// Whether all of size Latin-1 units are ASCII. Throws nothing.
bool IsAscii(const unsigned char* units, std::size_t size) noexcept;

// Writes the UTF-8 of count Latin-1 units (each unit its code point) at
// out, which has room for twice count bytes; returns the end. ASCII, as most
// such text is, is copied eight units at a time. Throws nothing.
char* Latin1ToUtf8(const unsigned char* units, std::size_t count, char* out) noexcept;

}  // namespace corvuna
