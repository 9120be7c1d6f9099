// SSE2 helpers for the x86-64 kernels (SSE2 is part of every x86-64 CPU).
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "codec/kernels/Escapes.h"
#include "codec/kernels/Tables.h"

namespace corvuna::kernels::x86 {

// Per 16-bit lane: low <= v <= high.
inline __m128i InRange16(__m128i v, std::uint16_t low, std::uint16_t high) {
  const __m128i offset = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(low)));
  const __m128i above = _mm_subs_epu16(offset, _mm_set1_epi16(static_cast<short>(high - low)));
  return _mm_cmpeq_epi16(above, _mm_setzero_si128());
}

// Per byte: low <= v <= high.
inline __m128i InRange8(__m128i v, std::uint8_t low, std::uint8_t high) {
  const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
  const __m128i above = _mm_subs_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low)));
  return _mm_cmpeq_epi8(above, _mm_setzero_si128());
}

// The unreserved bytes: A-Z a-z 0-9 - . _ ~
inline __m128i UnreservedBytes(__m128i v) {
  const __m128i letters = _mm_or_si128(InRange8(v, 'A', 'Z'), InRange8(v, 'a', 'z'));
  const __m128i digits_marks = _mm_or_si128(InRange8(v, '0', '9'), InRange8(v, '-', '.'));
  const __m128i low_line_tilde =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('~')));
  return _mm_or_si128(_mm_or_si128(letters, digits_marks), low_line_tilde);
}

inline std::uint32_t Bits(__m128i mask) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
}

inline std::uint32_t EscapedBytes(__m128i bytes, SpaceAs space) {
  __m128i plain = UnreservedBytes(bytes);
  if (space == SpaceAs::kPlus)
    plain = _mm_or_si128(plain, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  return ~Bits(plain) & 0xFFFF;
}

inline __m128i LoadBytes(const unsigned char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline void StoreBytes(char* out, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// Escapes the sixteen bytes at bytes, a table lookup each (which keeps up
// with shuffles that SSE2 does not have). Writes three bytes past its output.
inline char* EscapeBytesOneByOne(const unsigned char* bytes, const ByteEscapes8& escapes,
                                 char* out) {
  for (std::size_t k = 0; k < 16; ++k) out = EscapeByteWide(bytes[k], escapes, out);
  return out;
}

// Escapes bytes into units, a table lookup each. Writes three units past its output.
inline char16_t* EscapeUtf8OneByOne(const std::uint8_t* bytes, std::size_t length,
                                    const ByteEscapes& escapes, char16_t* out) {
  for (std::size_t k = 0; k < length; ++k) out = EscapeByteWide(bytes[k], escapes, out);
  return out;
}

// Escapes units none of which is a surrogate through their UTF-8, a table
// lookup a byte. Writes three units past its output.
template <std::size_t kUnits>
char16_t* EscapeUnitsOneByOne(const char16_t* units, const ByteEscapes& escapes, char16_t* out) {
  std::uint8_t bytes[3 * kUnits];
  return EscapeUtf8OneByOne(bytes, Utf8OfUnits(units, kUnits, bytes), escapes, out);
}

inline std::uint32_t PercentBytes(__m128i bytes) {
  return Bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('%')));
}

}  // namespace corvuna::kernels::x86
