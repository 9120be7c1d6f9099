// The AVX-512 kernel: the AVX2 loops and steps, with escapes built by byte
// permutes and compression (VBMI and VBMI2) 21 bytes at a time instead of
// four by a shuffle, and escapes decoded sixty-four bytes at a time, their
// UTF-8 read in the same registers. (UTF-16 is made UTF-8 the AVX2 way:
// compressing three slots a unit was slower.)
#include <immintrin.h>

#include <algorithm>
#include <bit>

#include "codec/kernels/Escapes.h"
#include "codec/kernels/VectorUnit.h"
#include "codec/kernels/X86.h"

#define CORVUNA_KERNEL_TARGET "avx2,bmi2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2"
#include "codec/kernels/TargetBegin.h"
#if defined(__GNUC__) && !defined(__clang__)
// GCC's AVX-512 intrinsics start from a deliberately undefined vector, which
// its own flow analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace corvuna::kernels::avx512 {
namespace {

#include "codec/kernels/Avx2Simd.inl"

// Escapes are made in runs of up to 21 bytes, three slots a byte (the byte
// or "%", then two hex digits) filling 63 of a register's 64. Slot 3k + r
// takes row r of byte k, from the rows of first characters and high digits
// (32 bytes each) and of low digits after them.
constexpr std::size_t kRun = 21;
constexpr std::array<std::uint8_t, 64> kRunSlots = [] {
  std::array<std::uint8_t, 64> slots{};
  for (std::size_t k = 0; k < kRun; ++k) {
    for (std::size_t row = 0; row < 3; ++row) {
      slots[3 * k + row] = static_cast<std::uint8_t>(32 * row + k);
    }
  }
  return slots;
}();
// Each byte's first slot, as bits; its digits' slots are these shifted
// by one and by two.
constexpr std::uint64_t kFirstSlots = 0x1249249249249249;

// Each ASCII character's value as a hex digit, or 0x80.
constexpr std::array<std::uint8_t, 128> kHexDigits = [] {
  std::array<std::uint8_t, 128> digits{};
  for (std::size_t c = 0; c < digits.size(); ++c) {
    digits[c] = kHexValue[c] < 0 ? 0x80 : static_cast<std::uint8_t>(kHexValue[c]);
  }
  return digits;
}();

// Byte indexes, shifted: by one and by two for the first and second digit
// after each byte, by a run for the bytes after it.
constexpr std::array<std::uint8_t, 64> Following(std::uint8_t by) {
  std::array<std::uint8_t, 64> index{};
  for (std::size_t k = 0; k < index.size(); ++k)
    index[k] = static_cast<std::uint8_t>((k + by) % 64);
  return index;
}
constexpr std::array<std::uint8_t, 64> kIota = Following(0);
constexpr std::array<std::uint8_t, 64> kFirstDigit = Following(1);
constexpr std::array<std::uint8_t, 64> kSecondDigit = Following(2);
constexpr std::array<std::uint8_t, 64> kNextRun = Following(static_cast<std::uint8_t>(kRun));
// Of 32 16-bit lanes, each lane's next (the last its own).
alignas(64) constexpr std::array<std::uint8_t, 64> kNextUnit = [] {
  std::array<std::uint8_t, 64> index{};
  for (std::size_t k = 0; k < 32; ++k) {
    const std::size_t next = std::min<std::size_t>(k + 1, 31);
    index[2 * k] = static_cast<std::uint8_t>(next);
    index[2 * k + 1] = 0;
  }
  return index;
}();

// Of a lead byte in UTF-8 whose low six bits index them, the lowest and
// highest byte that may follow it.
constexpr std::array<std::uint8_t, 64> NextBound(bool highest) {
  std::array<std::uint8_t, 64> bound{};
  for (std::size_t lead = 0; lead < bound.size(); ++lead) bound[lead] = highest ? 0xBF : 0x80;
  if (highest) {
    bound[0xED & 0x3F] = 0x9F;  // no surrogate
    bound[0xF4 & 0x3F] = 0x8F;  // nothing above U+10FFFF
  } else {
    bound[0xE0 & 0x3F] = 0xA0;  // no overlong three-byte form
    bound[0xF0 & 0x3F] = 0x90;  // no overlong four-byte form
  }
  return bound;
}
constexpr std::array<std::uint8_t, 64> kNextLowest = NextBound(false);
constexpr std::array<std::uint8_t, 64> kNextHighest = NextBound(true);

// By a byte's high half, four times over for byte shuffles: the bits that a
// lead byte gives its code point, and how far left they go.
constexpr std::array<std::uint8_t, 64> ByHighHalf(std::array<std::uint8_t, 16> values) {
  std::array<std::uint8_t, 64> table{};
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = values[k % 16];
  return table;
}
constexpr std::array<std::uint8_t, 64> kLeadBits = ByHighHalf(
    {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0x1F, 0x1F, 0x0F, 0x07});
constexpr std::array<std::uint8_t, 64> kLeadShift =
    ByHighHalf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 12, 0});

__m512i Load64(const std::uint8_t* bytes) { return _mm512_loadu_si512(bytes); }

// The low n bits, n up to 64, without a branch.
std::uint64_t LowBits(std::size_t n) { return _bzhi_u64(~0ULL, static_cast<unsigned>(n)); }

// The bits below the lowest set bit of mask; all of them when none is set.
constexpr std::uint64_t BelowLowest(std::uint64_t mask) { return (mask & (0 - mask)) - 1; }

struct Simd : Avx2Simd {
  // The escapes of the first n (up to kRun) of 32 bytes, the slots not
  // needed compressed away into the low bytes of the result; count is set
  // to their number.
  static __m512i Escaped(__m256i bytes, std::size_t n, SpaceAs space, std::size_t& count) {
    __m256i plain = UnreservedByteLanes(bytes);
    if (space == SpaceAs::kPlus) {
      const __m256i spaces = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
      bytes = _mm256_blendv_epi8(bytes, _mm256_set1_epi8('+'), spaces);
      plain = _mm256_or_si256(plain, spaces);
    }
    const std::uint64_t escaped = ~std::uint64_t{Bits(plain)} & LowBits(n);
    const __m256i hex = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i high =
        _mm256_shuffle_epi8(hex, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    const __m256i low = _mm256_shuffle_epi8(hex, _mm256_and_si256(bytes, nibble));
    const __m256i first =
        _mm256_mask_blend_epi8(static_cast<__mmask32>(escaped), bytes, _mm256_set1_epi8('%'));
    const __m512i slots =
        _mm512_permutex2var_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(first), high, 1),
                                 Load64(kRunSlots.data()), _mm512_castsi256_si512(low));
    const std::uint64_t digits = _pdep_u64(escaped, kFirstSlots);
    count = n + 2 * static_cast<std::size_t>(std::popcount(escaped));
    return _mm512_maskz_compress_epi8((kFirstSlots | digits << 1 | digits << 2) & LowBits(3 * n),
                                      slots);
  }

  // The escapes of bytes[0, length), length up to 64, a run at a time,
  // widened to units. Writes up to 64 units past its output.
  static char16_t* EscapeRuns(__m512i bytes, std::size_t length, SpaceAs space, char16_t* out) {
    for (std::size_t k = 0; k < length; k += kRun) {
      std::size_t count = 0;
      const __m512i packed =
          Escaped(_mm512_castsi512_si256(bytes), std::min(length - k, kRun), space, count);
      _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(packed)));
      _mm512_storeu_si512(out + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(packed, 1)));
      out += count;
      bytes = _mm512_permutexvar_epi8(Load64(kNextRun.data()), bytes);
    }
    return out;
  }

  // The UTF-8 of text[i, size), 32 units at a time while there are 44: each
  // unit's three bytes made in 16-bit lanes (a pair's first three with its
  // high half and the last with its low one, a lone half as U+FFFD), packed
  // four units at a time by one shuffle, as the AVX2 steps pack them, eight
  // fours in two registers. Writes up to twelve bytes past each block's,
  // for which the twelve units after it make room. True when it stopped
  // before a block whose end cuts a pair.
  static bool WriteUtf8Runs(const char16_t* text, std::size_t size, std::size_t& i, char*& out) {
    const __m512i next_unit = Load64(kNextUnit.data());
    for (; size - i >= 44; i += 32) {
      __m512i v = _mm512_loadu_si512(text + i);
      const __mmask32 ascii = _mm512_cmple_epu16_mask(v, _mm512_set1_epi16(0x7F));
      if (ascii == 0xFFFFFFFF) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(v));
        out += 32;
        continue;
      }
      const __mmask32 high = InRange16(v, 0xD800, 0x3FF);
      if ((high >> 31) != 0) return true;
      const __mmask32 low = InRange16(v, 0xDC00, 0x3FF);
      const auto pair_high = static_cast<__mmask32>(high & (low >> 1));
      const auto pair_low = static_cast<__mmask32>(low & (high << 1));
      const auto lone = static_cast<__mmask32>((high | low) & ~(pair_high | pair_low));
      v = _mm512_mask_blend_epi16(lone, v, _mm512_set1_epi16(static_cast<short>(0xFFFD)));
      const __mmask32 below_800 = _mm512_cmple_epu16_mask(v, _mm512_set1_epi16(0x7FF));
      const __m512i six = _mm512_set1_epi16(0x3F);
      const __m512i continuation = _mm512_set1_epi16(0x80);
      const __m512i low6 = _mm512_or_si512(_mm512_and_si512(v, six), continuation);
      const __m512i middle6 =
          _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(v, 6), six), continuation);
      const __m512i lead2 = _mm512_or_si512(_mm512_srli_epi16(v, 6), _mm512_set1_epi16(0xC0));
      const __m512i lead3 = _mm512_or_si512(_mm512_srli_epi16(v, 12), _mm512_set1_epi16(0xE0));
      // A pair's code point is w << 10 | (low & 3FF), w = (high & 3FF) + 40.
      const __m512i w =
          _mm512_add_epi16(_mm512_and_si512(v, _mm512_set1_epi16(0x3FF)), _mm512_set1_epi16(0x40));
      const __m512i next = _mm512_permutexvar_epi16(next_unit, v);
      const __m512i lead4 = _mm512_or_si512(_mm512_srli_epi16(w, 8), _mm512_set1_epi16(0xF0));
      const __m512i pair1 =
          _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(w, 2), six), continuation);
      const __m512i pair2 = _mm512_or_si512(
          _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(w, _mm512_set1_epi16(3)), 4),
                          _mm512_and_si512(_mm512_srli_epi16(next, 6), _mm512_set1_epi16(0xF))),
          continuation);
      __m512i first = _mm512_mask_blend_epi16(below_800, lead3, lead2);
      first = _mm512_mask_blend_epi16(ascii, first, v);
      first = _mm512_mask_blend_epi16(pair_high, first, lead4);
      first = _mm512_mask_blend_epi16(pair_low, first, low6);
      const __m512i second = _mm512_mask_blend_epi16(
          pair_high, _mm512_mask_blend_epi16(below_800, middle6, low6), pair1);
      const __m512i third = _mm512_mask_blend_epi16(pair_high, low6, pair2);
      const std::uint32_t beyond_one = ~(ascii | pair_low);
      const std::uint32_t beyond_two = ~(below_800 | pair_low);
      // As the AVX2 steps order them: in each 128-bit lane, units 8k to
      // 8k + 3 in the even register and 8k + 4 to 8k + 7 in the odd one.
      const __m512i first_second = _mm512_shuffle_epi32(_mm512_packus_epi16(first, second),
                                                        static_cast<_MM_PERM_ENUM>(0xD8));
      const __m512i thirds =
          _mm512_shuffle_epi32(_mm512_packus_epi16(third, third), static_cast<_MM_PERM_ENUM>(0x50));
      const __m512i fours[2] = {_mm512_unpacklo_epi64(first_second, thirds),
                                _mm512_unpackhi_epi64(first_second, thirds)};
      std::uint32_t lengths[8];
      for (std::size_t group = 0; group < 8; ++group) {
        lengths[group] = (beyond_one >> (4 * group) & 0xF) | (beyond_two >> (4 * group) & 0xF) << 4;
      }
      __m512i packed[2];
      for (std::size_t odd = 0; odd < 2; ++odd) {
        const auto row = [&](std::size_t lane) {
          return _mm_load_si128(
              reinterpret_cast<const __m128i*>(kPackUtf8[lengths[2 * lane + odd]].data()));
        };
        __m512i shuffle = _mm512_castsi128_si512(row(0));
        shuffle = _mm512_inserti32x4(shuffle, row(1), 1);
        shuffle = _mm512_inserti32x4(shuffle, row(2), 2);
        shuffle = _mm512_inserti32x4(shuffle, row(3), 3);
        packed[odd] = _mm512_shuffle_epi8(fours[odd], shuffle);
      }
      StoreFour<0>(packed[0], lengths[0], out);
      StoreFour<0>(packed[1], lengths[1], out);
      StoreFour<1>(packed[0], lengths[2], out);
      StoreFour<1>(packed[1], lengths[3], out);
      StoreFour<2>(packed[0], lengths[4], out);
      StoreFour<2>(packed[1], lengths[5], out);
      StoreFour<3>(packed[0], lengths[6], out);
      StoreFour<3>(packed[1], lengths[7], out);
    }
    return false;
  }
  // Per 16-bit lane: low <= v <= low + span.
  static __mmask32 InRange16(__m512i v, int low, int span) {
    return _mm512_cmple_epu16_mask(_mm512_sub_epi16(v, _mm512_set1_epi16(static_cast<short>(low))),
                                   _mm512_set1_epi16(static_cast<short>(span)));
  }
  // Stores four units' packed UTF-8 from a 128-bit lane of packed.
  template <int kLane>
  static void StoreFour(__m512i packed, std::uint32_t lengths, char*& out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_extracti32x4_epi32(packed, kLane));
    out += kPackedUtf8Length[lengths];
  }

  // Sixty-four bytes, a run at a time. Writes up to 64 units past them.
  static constexpr std::size_t kEscapedBytes = 64;
  static constexpr std::size_t kEscapeSlack = 64;
  static char16_t* EscapeIntoUnits(const unsigned char* bytes, SpaceAs space, const ByteEscapes&,
                                   char16_t* out) {
    return EscapeRuns(Load64(bytes), kEscapedBytes, space, out);
  }

  static constexpr std::size_t kEscapeBlock = 64;

  // Each "%XX" of 64 bytes made its byte, the digits compressed away, into
  // decoded. An escape whose "%" is in the last two bytes is left to the
  // next block.
  static EscapeBlock DecodeEscapes(__m512i bytes, __m512i& decoded) {
    const __mmask64 percents = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('%'));
    if (percents == 0) {
      decoded = bytes;
      return {64, 64, _mm512_movepi8_mask(bytes) == 0};
    }
    const std::uint64_t cut = percents >> 62;
    const std::size_t read = 62 + static_cast<std::size_t>(std::countr_zero(cut | 4));
    const std::uint64_t inside = LowBits(read);
    const std::uint64_t escapes = percents & inside;
    const std::uint64_t digits = escapes << 1 | escapes << 2;
    const __m512i values =
        _mm512_permutex2var_epi8(Load64(kHexDigits.data()), bytes, Load64(kHexDigits.data() + 64));
    // A byte from 0x80 up indexes the table by its low seven bits: no digit.
    const std::uint64_t hex = ~(_mm512_movepi8_mask(values) | _mm512_movepi8_mask(bytes));
    if ((digits & ~hex) != 0) return {};
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i high =
        _mm512_and_si512(_mm512_permutexvar_epi8(Load64(kFirstDigit.data()), values), nibble);
    const __m512i low =
        _mm512_and_si512(_mm512_permutexvar_epi8(Load64(kSecondDigit.data()), values), nibble);
    // Nibbles below 16 shift within their own byte.
    const __m512i value = _mm512_or_si512(_mm512_slli_epi16(high, 4), low);
    const __m512i merged = _mm512_mask_blend_epi8(escapes, bytes, value);
    const std::uint64_t kept = ~digits & inside;
    decoded = _mm512_maskz_compress_epi8(kept, merged);
    return {read, static_cast<std::size_t>(std::popcount(kept)),
            (_mm512_movepi8_mask(merged) & kept) == 0};
  }

  // Bytes into bytes, a block at a time while there are 64 bytes and room
  // for them, up to a block with a bad escape; writes exactly the bytes
  // decoded.
  static void DecodeEscapeRuns(const unsigned char* bytes, std::size_t size, std::size_t& i,
                               unsigned char*& out, const unsigned char* out_end) {
    while (size - i >= 64 && static_cast<std::size_t>(out_end - out) >= 64) {
      __m512i decoded;
      const EscapeBlock block = DecodeEscapes(Load64(bytes + i), decoded);
      if (block.read == 0) return;
      _mm512_mask_storeu_epi8(out, LowBits(block.written), decoded);
      out += block.written;
      i += block.read;
    }
  }

  using ByteBlock = __m512i;

  // Sixty-four units, when all are ASCII, as bytes.
  static EscapeBlock DecodeEscapes(const char16_t* units, ByteBlock& decoded) {
    const __m512i first = _mm512_loadu_si512(units);
    const __m512i second = _mm512_loadu_si512(units + 32);
    if (_mm512_test_epi16_mask(_mm512_or_si512(first, second), _mm512_set1_epi16(-0x80)) != 0)
      return {};
    const __m512i narrow = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(first)),
                                              _mm512_cvtepi16_epi8(second), 1);
    return DecodeEscapes(narrow, decoded);
  }

  // The first size bytes as units, and nothing past them.
  static void WidenBlock(ByteBlock bytes, std::size_t size, char16_t* out) {
    const std::uint64_t kept = LowBits(size);
    _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(kept),
                             _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
    _mm512_mask_storeu_epi16(out + 32, static_cast<__mmask32>(kept >> 32),
                             _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
  }

  static void StoreBlock(unsigned char* out, ByteBlock bytes) { _mm512_storeu_si512(out, bytes); }
  static ByteBlock LoadBlock(const unsigned char* bytes) { return _mm512_loadu_si512(bytes); }

  // Reads whole blocks of well-formed UTF-8 from bytes[i] into out while
  // there are 64 bytes; true when it stopped before one that is not.
  static bool ReadUtf8Runs(const unsigned char* bytes, std::size_t size, std::size_t& i,
                           char16_t*& out) {
    while (size - i >= 64) {
      const Utf8Run run = ReadUtf8(LoadBlock(bytes + i), 64, out);
      if (!run.well_formed || run.read == 0) return true;
      out += run.written;
      i += run.read;
    }
    return false;
  }

  // A block's bytes from the given one on.
  static ByteBlock BytesFrom(ByteBlock bytes, std::size_t from) {
    const __m512i index =
        _mm512_add_epi8(Load64(kIota.data()), _mm512_set1_epi8(static_cast<char>(from)));
    return _mm512_permutexvar_epi8(index, bytes);
  }

  // The first count bytes of front, then bytes.
  static ByteBlock Append(ByteBlock front, std::size_t count, ByteBlock bytes) {
    const __m512i index =
        _mm512_sub_epi8(Load64(kIota.data()), _mm512_set1_epi8(static_cast<char>(count)));
    return _mm512_mask_permutexvar_epi8(front, ~LowBits(count), index, bytes);
  }

  // Per byte: low <= byte <= high.
  static std::uint64_t InRange8(__m512i bytes, char low, char high) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(low)),
                                  _mm512_set1_epi8(static_cast<char>(high - low)));
  }

  // The first (0) or second (1) half of 64 bytes, a 16-bit lane each.
  template <int kHalf>
  static __m512i Lanes(__m512i bytes) {
    return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, kHalf));
  }

  // The UTF-16 of half a block of whole UTF-8 sequences, from each byte's
  // bits as a lead (lead_bits, shifted left by shift) and the payload of
  // the two bytes after it (next, after), for lanes that begin a sequence;
  // a four-byte sequence (four marks its lead) gives its high half at its
  // lead and its low half in the lane after.
  template <int kHalf>
  static __m512i HalfUnits(__m512i lead_bits, __m512i shift, __m512i next, __m512i after,
                           std::uint64_t four) {
    const __m512i w0 = Lanes<kHalf>(lead_bits);
    const __m512i w1 = Lanes<kHalf>(next);
    const __m512i w2 = Lanes<kHalf>(after);
    const __m512i s = Lanes<kHalf>(shift);
    // A shift below zero is a shift by more than 15, which leaves nothing.
    const __m512i units = _mm512_or_si512(
        _mm512_or_si512(_mm512_sllv_epi16(w0, s),
                        _mm512_sllv_epi16(w1, _mm512_sub_epi16(s, _mm512_set1_epi16(6)))),
        _mm512_sllv_epi16(w2, _mm512_sub_epi16(s, _mm512_set1_epi16(12))));
    const auto high_lanes = static_cast<__mmask32>(four >> (32 * kHalf));
    const auto low_lanes = static_cast<__mmask32>((four << 1) >> (32 * kHalf));
    if ((high_lanes | low_lanes) == 0) return units;
    // D800 + (code point - 10000) >> 10, and DC00 + its low ten bits.
    const __m512i high_half = _mm512_add_epi16(
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(w0, 8), _mm512_slli_epi16(w1, 2)),
                        _mm512_srli_epi16(w2, 4)),
        _mm512_set1_epi16(static_cast<short>(0xD800 - 0x40)));
    const __m512i low_half = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(w1, _mm512_set1_epi16(0x0F)), 6), w2),
        _mm512_set1_epi16(static_cast<short>(0xDC00)));
    return _mm512_mask_blend_epi16(low_lanes, _mm512_mask_blend_epi16(high_lanes, units, high_half),
                                   low_half);
  }

  // The whole sequences that start in bytes[0, size), up to the first that
  // size cuts, as UTF-16 when they are well formed: one unit a lead byte,
  // two for a four-byte sequence, compressed.
  static Utf8Run ReadUtf8(ByteBlock bytes, std::size_t size, char16_t* out) {
    const __m512i b1 = _mm512_permutexvar_epi8(Load64(kFirstDigit.data()), bytes);
    const __m512i b2 = _mm512_permutexvar_epi8(Load64(kSecondDigit.data()), bytes);
    const std::uint64_t all = LowBits(size);
    const std::uint64_t lead2 = InRange8(bytes, '\xC2', '\xDF');
    const std::uint64_t lead3 = InRange8(bytes, '\xE0', '\xEF');
    const std::uint64_t lead4 = InRange8(bytes, '\xF0', '\xF4');
    const std::uint64_t cut =
        ((lead2 & ~(all >> 1)) | (lead3 & ~(all >> 2)) | (lead4 & ~(all >> 3))) & all;
    const std::uint64_t inside = BelowLowest(cut) & all;
    const std::uint64_t two = lead2 & inside;
    const std::uint64_t three = lead3 & inside;
    const std::uint64_t four = lead4 & inside;
    const std::uint64_t multi = two | three | four;
    const std::uint64_t lead = (~_mm512_movepi8_mask(bytes) & inside) | multi;
    const std::uint64_t continued = multi << 1 | (three | four) << 2 | four << 3;
    // Every byte a lead or the continuation its lead expects, and each
    // lead's next byte within the range its lead allows (no overlong form,
    // surrogate, or code point above U+10FFFF); a lead's low six bits pick
    // its range.
    const std::uint64_t next_out_of_range =
        _mm512_cmplt_epu8_mask(b1, _mm512_permutexvar_epi8(bytes, Load64(kNextLowest.data()))) |
        _mm512_cmpgt_epu8_mask(b1, _mm512_permutexvar_epi8(bytes, Load64(kNextHighest.data())));
    if ((InRange8(bytes, '\x80', '\xBF') & inside) != continued || (lead | continued) != inside ||
        (next_out_of_range & multi) != 0) {
      return {false, 0, 0};
    }
    const auto read = static_cast<std::size_t>(std::popcount(inside));
    const __m512i nibble = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
    const __m512i lead_bits =
        _mm512_and_si512(bytes, _mm512_shuffle_epi8(Load64(kLeadBits.data()), nibble));
    const __m512i shift = _mm512_shuffle_epi8(Load64(kLeadShift.data()), nibble);
    const __m512i six = _mm512_set1_epi8(0x3F);
    const __m512i next = _mm512_and_si512(b1, six);
    const __m512i after = _mm512_and_si512(b2, six);
    const std::uint64_t kept = lead | four << 1;
    const auto in_first = static_cast<std::size_t>(std::popcount(static_cast<std::uint32_t>(kept)));
    _mm512_mask_storeu_epi16(
        out, static_cast<__mmask32>(LowBits(in_first)),
        _mm512_maskz_compress_epi16(static_cast<__mmask32>(kept),
                                    HalfUnits<0>(lead_bits, shift, next, after, four)));
    if ((kept >> 32) == 0) return {true, read, in_first};
    const auto in_second = static_cast<std::size_t>(std::popcount(kept >> 32));
    _mm512_mask_storeu_epi16(
        out + in_first, static_cast<__mmask32>(LowBits(in_second)),
        _mm512_maskz_compress_epi16(static_cast<__mmask32>(kept >> 32),
                                    HalfUnits<1>(lead_bits, shift, next, after, four)));
    return {true, read, in_first + in_second};
  }

  // Sixteen bytes, any of them. Writes 64 bytes whatever the output's length.
  static constexpr std::size_t kBytesEscaped = 16;
  static constexpr std::size_t kByteSlack = 48;
  static char* EscapeBytes(const unsigned char*, ByteVector bytes, std::uint32_t, SpaceAs space,
                           const ByteEscapes8&, char* out) {
    std::size_t count = 0;
    _mm512_storeu_si512(out, Escaped(_mm256_castsi128_si256(bytes), kBytes, space, count));
    return out + count;
  }
};

static_assert(Utf8BlockReader<Simd>, "the AVX-512 kernel decodes escapes and UTF-8 in blocks");

#include "codec/kernels/Loops.inl"

}  // namespace
}  // namespace corvuna::kernels::avx512

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include "codec/kernels/TargetEnd.h"

namespace corvuna::kernels {
const Kernel kAvx512 = avx512::MakeKernel("avx512");
}  // namespace corvuna::kernels
