// SSE2 helpers for the x86-64 kernels (SSE2 is part of every x86-64 CPU).
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "codec/kernels/Escapes.h"
#include "codec/kernels/Tables.h"
#include "codec/kernels/VectorUnit.h"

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

// The number of bits set in a 16-bit mask, without a popcount instruction.
inline std::size_t CountBits16(std::uint32_t mask) {
  mask = mask - ((mask >> 1) & 0x5555);
  mask = (mask & 0x3333) + ((mask >> 2) & 0x3333);
  mask = (mask + (mask >> 4)) & 0x0F0F;
  return (mask + (mask >> 8)) & 0x1F;
}

// Per byte, its value as a hex digit (0 where it is not one), and in
// is_hex the bytes that are one.
inline __m128i HexValues(__m128i bytes, __m128i& is_hex) {
  const __m128i digit = InRange8(bytes, '0', '9');
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letter = InRange8(lower, 'a', 'f');
  is_hex = _mm_or_si128(digit, letter);
  return _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(bytes, _mm_set1_epi8('0'))),
                      _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
}

// Moves the bytes whose distance (in distances) has the bit kStep down by
// kStep places, with their distances.
template <int kStep>
void MoveDown(__m128i& bytes, __m128i& distances) {
  const __m128i step = _mm_set1_epi8(kStep);
  const __m128i moving = _mm_cmpeq_epi8(_mm_and_si128(distances, step), step);
  bytes = _mm_or_si128(_mm_andnot_si128(moving, bytes),
                       _mm_srli_si128(_mm_and_si128(moving, bytes), kStep));
  distances = _mm_or_si128(_mm_andnot_si128(moving, distances),
                           _mm_srli_si128(_mm_and_si128(moving, distances), kStep));
}

// Per byte kept (not a digit), the number of digits before it.
inline __m128i DigitsBefore(__m128i digits) {
  __m128i before = _mm_and_si128(digits, _mm_set1_epi8(1));
  before = _mm_add_epi8(before, _mm_slli_si128(before, 1));
  before = _mm_add_epi8(before, _mm_slli_si128(before, 2));
  before = _mm_add_epi8(before, _mm_slli_si128(before, 4));
  before = _mm_add_epi8(before, _mm_slli_si128(before, 8));
  return _mm_andnot_si128(digits, before);
}

// Each "%XX" of sixteen bytes made its byte, the digits squeezed out, into
// the low bytes of decoded; read is 0 when an escape is malformed. An escape
// whose "%" is in the last two bytes is left to the next block.
//
// The squeeze needs no shuffle: a byte kept moves down by the number of
// digits before it, in steps of 2, 4 and 8 (its distance's bits, from the
// lowest: the bytes kept never meet, as each keeps its order and moves no
// further than its distance), and that number is always even.
inline EscapeBlock DecodeEscapes(__m128i bytes, __m128i& decoded) {
  const __m128i percent = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'));
  const std::uint32_t percents = Bits(percent);
  if (percents == 0) {
    decoded = bytes;
    return {16, 16, Bits(bytes) == 0};
  }
  const std::uint32_t cut = percents >> 14;
  const std::size_t read = 14 + static_cast<std::size_t>(std::countr_zero(cut | 4));
  const std::uint32_t escapes = percents & ((1u << read) - 1);
  __m128i is_hex;
  const __m128i values = HexValues(bytes, is_hex);
  if (((escapes << 1 | escapes << 2) & ~Bits(is_hex)) != 0) return {};
  const __m128i value =
      _mm_or_si128(_mm_slli_epi16(_mm_srli_si128(values, 1), 4), _mm_srli_si128(values, 2));
  const __m128i digits = _mm_or_si128(_mm_slli_si128(percent, 1), _mm_slli_si128(percent, 2));
  __m128i distances = DigitsBefore(digits);
  __m128i kept = _mm_andnot_si128(
      digits, _mm_or_si128(_mm_andnot_si128(percent, bytes), _mm_and_si128(percent, value)));
  MoveDown<2>(kept, distances);
  MoveDown<4>(kept, distances);
  MoveDown<8>(kept, distances);
  decoded = kept;
  const std::size_t written = read - 2 * CountBits16(escapes);
  return {read, written, (Bits(kept) & ((1u << written) - 1)) == 0};
}

// What a block of sixteen bytes of UTF-8 carries into the next: the first
// bytes of it that a sequence of this one takes, and whether the next
// block's first lane gives the low half of a pair this one began.
struct Utf8Carry {
  std::uint32_t bytes = 0;
  std::uint32_t low_half = 0;
};

// The lanes of such a block that start sequences of two, three and four
// bytes, that give the low half of a pair (the lane after a four-byte
// sequence's lead), and that give a unit (those and ASCII).
struct Utf8Leads {
  __m128i two;
  __m128i three;
  __m128i four;
  __m128i low_halves;
  __m128i kept;
};

// Checks the sixteen bytes at bytes (and the eighteen after, read) given
// what the block before carries: every byte beyond ASCII a lead or a
// continuation its lead expects, each continuation the next block holds
// there too, and the first after E0, ED, F0 and F4 within their narrower
// ranges (no overlong form, surrogate, or code point above U+10FFFF). When
// they hold, sets leads and what this block carries; else false.
inline bool CheckUtf8Block(const unsigned char* bytes, Utf8Carry& carry, Utf8Leads& leads) {
  const __m128i block = LoadBytes(bytes);
  const __m128i next = LoadBytes(bytes + 1);
  const std::uint32_t high = Bits(block);
  const std::uint32_t continuation = Bits(InRange8(block, 0x80, 0xBF));
  leads.two = InRange8(block, 0xC2, 0xDF);
  leads.three = InRange8(block, 0xE0, 0xEF);
  leads.four = InRange8(block, 0xF0, 0xF4);
  const std::uint32_t two = Bits(leads.two);
  const std::uint32_t three = Bits(leads.three);
  const std::uint32_t four = Bits(leads.four);
  const std::uint32_t expected =
      (two | three | four) << 1 | (three | four) << 2 | four << 3 | carry.bytes;
  const std::uint32_t following = Bits(InRange8(LoadBytes(bytes + 16), 0x80, 0xBF));
  const auto lead = [&block](int byte) {
    return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte)));
  };
  const __m128i out_of_range =
      _mm_or_si128(_mm_or_si128(_mm_andnot_si128(InRange8(next, 0xA0, 0xBF), lead(0xE0)),
                                _mm_andnot_si128(InRange8(next, 0x80, 0x9F), lead(0xED))),
                   _mm_or_si128(_mm_andnot_si128(InRange8(next, 0x90, 0xBF), lead(0xF0)),
                                _mm_andnot_si128(InRange8(next, 0x80, 0x8F), lead(0xF4))));
  if (continuation != (expected & 0xFFFF) || (two | three | four | continuation) != high ||
      ((expected >> 16) & ~following) != 0 || Bits(out_of_range) != 0) {
    return false;
  }
  leads.low_halves = _mm_or_si128(_mm_slli_si128(leads.four, 1),
                                  _mm_cvtsi32_si128(static_cast<int>(carry.low_half * 0xFF)));
  const __m128i ascii = _mm_cmpgt_epi8(block, _mm_set1_epi8(-1));
  leads.kept = _mm_or_si128(_mm_or_si128(ascii, leads.low_halves),
                            _mm_or_si128(_mm_or_si128(leads.two, leads.three), leads.four));
  carry = {expected >> 16, four >> 15};
  return true;
}

// After the last block read: i past the bytes it carried into the next,
// and the low half of a pair whose lead was its last byte, which the next
// block's first lane would have given.
inline void FinishUtf8Blocks(const unsigned char* bytes, std::size_t& i, char16_t*& out,
                             Utf8Carry carry) {
  i += static_cast<std::size_t>(std::countr_one(carry.bytes));
  if (carry.low_half != 0) {
    *out++ = static_cast<char16_t>(0xDC00 | (bytes[i - 2] & 0x0F) << 6 | (bytes[i - 1] & 0x3F));
  }
}

// Moves the units whose distance (in distances) has the bit kStep down by
// kStep lanes, with their distances.
template <int kStep>
void MoveUnitsDown(__m128i& units, __m128i& distances) {
  const __m128i step = _mm_set1_epi16(kStep);
  const __m128i moving = _mm_cmpeq_epi16(_mm_and_si128(distances, step), step);
  units = _mm_or_si128(_mm_andnot_si128(moving, units),
                       _mm_srli_si128(_mm_and_si128(moving, units), 2 * kStep));
  distances = _mm_or_si128(_mm_andnot_si128(moving, distances),
                           _mm_srli_si128(_mm_and_si128(moving, distances), 2 * kStep));
}

// Decoding bytes' escapes sixteen bytes at a time, for the loops
// (VectorUnit.h); the SSE2 and AVX2 descriptions of the vector unit take it
// from here (AVX2 has a faster way of its own).
struct EscapeBlocksOf16 {
  // Decodes bytes[i, size) a block at a time into out, up to out_end, while
  // there are sixteen bytes and room for them, up to a block with a bad
  // escape; writes sixteen bytes a block, the decoded first. (Reading each
  // escape's digits from blocks one and two bytes on, as the AVX2 steps do
  // so that blocks need not wait on each other, costs SSE2 more than the
  // wait.)
  // Reads UTF-8 from bytes[i] sixteen bytes at a time while there are 48
  // and each block's sequences are well formed (CheckUtf8Block): each unit
  // made in a lane from the byte that starts its sequence and the two after
  // (loaded one and two bytes on), a pair's halves at its lead and the lane
  // after, and eight lanes' units squeezed by shifts as escapes are.
  // Stores up to eight units past a block's: the 32 bytes after it give at
  // least ten. Leaves i after the last sequence read; true when it stopped
  // before a block it could not read.
  static bool ReadUtf8Runs(const unsigned char* bytes, std::size_t size, std::size_t& i,
                           char16_t*& out) {
    Utf8Carry carry;
    for (; size - i >= 48; i += 16) {
      const __m128i block = LoadBytes(bytes + i);
      const __m128i zero = _mm_setzero_si128();
      if ((Bits(block) | carry.bytes) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
        out += 16;
        continue;
      }
      Utf8Leads leads;
      if (!CheckUtf8Block(bytes + i, carry, leads)) {
        FinishUtf8Blocks(bytes, i, out, carry);
        return true;
      }
      const __m128i next = LoadBytes(bytes + i + 1);
      const __m128i after = LoadBytes(bytes + i + 2);
      for (const bool back : {false, true}) {
        const auto lanes = [back, zero](__m128i v) {
          return back ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
        };
        const auto mask = [back](__m128i v) {
          return back ? _mm_unpackhi_epi8(v, v) : _mm_unpacklo_epi8(v, v);
        };
        const auto select = [](__m128i where, __m128i a, __m128i b) {
          return _mm_or_si128(_mm_andnot_si128(where, a), _mm_and_si128(where, b));
        };
        const __m128i six = _mm_set1_epi16(0x3F);
        const __m128i first = lanes(block);
        const __m128i second = _mm_and_si128(lanes(next), six);
        const __m128i third = _mm_and_si128(lanes(after), six);
        const __m128i from_two =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(first, _mm_set1_epi16(0x1F)), 6), second);
        const __m128i from_three =
            _mm_or_si128(_mm_slli_epi16(first, 12), _mm_or_si128(_mm_slli_epi16(second, 6), third));
        const __m128i high_half = _mm_add_epi16(
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(first, _mm_set1_epi16(0x07)), 8),
                         _mm_or_si128(_mm_slli_epi16(second, 2), _mm_srli_epi16(third, 4))),
            _mm_set1_epi16(static_cast<short>(0xD800 - 0x40)));
        const __m128i low_half = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(second, _mm_set1_epi16(0x0F)), 6), third),
            _mm_set1_epi16(static_cast<short>(0xDC00)));
        __m128i units = select(mask(leads.two), first, from_two);
        units = select(mask(leads.three), units, from_three);
        units = select(mask(leads.four), units, high_half);
        units = select(mask(leads.low_halves), units, low_half);
        // Each unit kept moves down by the lanes before it that give none.
        const __m128i kept = mask(leads.kept);
        __m128i distances = _mm_andnot_si128(kept, _mm_set1_epi16(1));
        distances = _mm_add_epi16(distances, _mm_slli_si128(distances, 2));
        distances = _mm_add_epi16(distances, _mm_slli_si128(distances, 4));
        distances = _mm_add_epi16(distances, _mm_slli_si128(distances, 8));
        distances = _mm_and_si128(kept, distances);
        units = _mm_and_si128(kept, units);
        MoveUnitsDown<1>(units, distances);
        MoveUnitsDown<2>(units, distances);
        MoveUnitsDown<4>(units, distances);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
        out += CountBits16(Bits(kept)) / 2;
      }
    }
    FinishUtf8Blocks(bytes, i, out, carry);
    return false;
  }

  static void DecodeEscapeRuns(const unsigned char* bytes, std::size_t size, std::size_t& i,
                               unsigned char*& out, const unsigned char* out_end) {
    while (size - i >= 16 && static_cast<std::size_t>(out_end - out) >= 16) {
      __m128i decoded;
      const EscapeBlock block = x86::DecodeEscapes(LoadBytes(bytes + i), decoded);
      if (block.read == 0) return;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), decoded);
      out += block.written;
      i += block.read;
    }
  }
};

inline std::uint32_t OctalDigitBytes(__m128i bytes) { return Bits(InRange8(bytes, '0', '7')); }

inline std::uint32_t HexDigitBytes(__m128i bytes) {
  __m128i is_hex;
  HexValues(bytes, is_hex);
  return Bits(is_hex);
}

inline std::uint32_t PercentBytes(__m128i bytes) {
  return Bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('%')));
}

}  // namespace corvuna::kernels::x86
