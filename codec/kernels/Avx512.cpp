// The AVX-512 kernel: the AVX2 loops, with ASCII escapes built by byte
// permutes and compression (VBMI and VBMI2) instead of a table lookup a byte.
#include <immintrin.h>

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
#endif

namespace corvuna::kernels::avx512 {
namespace {

#include "codec/kernels/Avx2Simd.inl"

// For each four escape bits, which of their twelve output slots are kept:
// a byte's first slot always, its other two when it is escaped.
constexpr std::array<std::uint16_t, 16> kKeptSlots = [] {
  std::array<std::uint16_t, 16> kept{};
  for (unsigned mask = 0; mask < 16; ++mask) {
    for (unsigned k = 0; k < 4; ++k) {
      kept[mask] = static_cast<std::uint16_t>(kept[mask] | 1u << (3 * k));
      if ((mask >> k) & 1) kept[mask] = static_cast<std::uint16_t>(kept[mask] | 6u << (3 * k));
    }
  }
  return kept;
}();

struct Simd : Avx2Simd {
  // Three rows of sixteen bytes, one after another.
  static __m512i Rows(__m128i row0, __m128i row1, __m128i row2) {
    return _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(row0), row1, 1)),
        _mm256_castsi128_si256(row2), 1);
  }

  // Where each slot's byte is in the rows: slot 3k + r is row r of byte k.
  static __m512i SlotSources() {
    return _mm512_set_epi8(63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,  //
                           47, 31, 15, 46, 30, 14, 45, 29, 13, 44, 28, 12, 43, 27, 11, 42, 26, 10,
                           41, 25, 9, 40, 24, 8, 39, 23, 7, 38, 22, 6, 37, 21, 5, 36, 20, 4, 35, 19,
                           3, 34, 18, 2, 33, 17, 1, 32, 16, 0);
  }

  // The escapes of sixteen bytes: each byte gets three slots (the byte or
  // "%", then the two hex digits), and the slots not needed are compressed
  // away, into the low bytes of the result; count is set to their number.
  static __m512i Escaped(__m128i bytes, SpaceAs space, std::size_t& count) {
    __m128i plain = x86::UnreservedBytes(bytes);
    if (space == SpaceAs::kPlus) {
      const __m128i spaces = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
      bytes = _mm_blendv_epi8(bytes, _mm_set1_epi8('+'), spaces);
      plain = _mm_or_si128(plain, spaces);
    }
    const auto escaped = static_cast<std::uint16_t>(~x86::Bits(plain));
    const __m128i hex = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                      'C', 'D', 'E', 'F');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_shuffle_epi8(hex, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    const __m128i low = _mm_shuffle_epi8(hex, _mm_and_si128(bytes, nibble));
    const __m128i first = _mm_mask_blend_epi8(escaped, bytes, _mm_set1_epi8('%'));
    // Rows: first characters, high digits, low digits.
    const __m512i slots = _mm512_permutexvar_epi8(SlotSources(), Rows(first, high, low));
    const std::uint64_t kept = std::uint64_t{kKeptSlots[escaped & 0xF]} |
                               std::uint64_t{kKeptSlots[(escaped >> 4) & 0xF]} << 12 |
                               std::uint64_t{kKeptSlots[(escaped >> 8) & 0xF]} << 24 |
                               std::uint64_t{kKeptSlots[escaped >> 12]} << 36;
    count = 16 + 2 * static_cast<std::size_t>(std::popcount(escaped));
    return _mm512_maskz_compress_epi8(kept, slots);
  }

  // The UTF-8 of sixteen units: three slots a unit (its lead byte or itself,
  // then its continuation bytes; for a pair the first three bytes go with
  // its high half and the last with its low one), the slots not needed
  // compressed away. A lone half is U+FFFD. Writes 64 bytes; gives up on a
  // pair that the vector's end cuts.
  static std::size_t Utf8Of(UnitVector v, std::uint8_t* out) {
    const auto mask = [](__m256i lanes) { return _mm256_movepi16_mask(lanes); };
    const __mmask16 high = mask(InRange16(v, 0xD800, 0xDBFF));
    const __mmask16 low = mask(InRange16(v, 0xDC00, 0xDFFF));
    if ((high & 0x8000) != 0) return kNoUtf8;  // its low half would be in the next vector
    const auto pair_high = static_cast<__mmask16>(high & (low >> 1));
    const auto pair_low = static_cast<__mmask16>(low & (high << 1));
    const auto lone = static_cast<__mmask16>((high | low) & ~(pair_high | pair_low));
    v = _mm256_mask_blend_epi16(lone, v, _mm256_set1_epi16(static_cast<short>(0xFFFD)));
    const __mmask16 two = static_cast<__mmask16>(~mask(InRange16(v, 0, 0x7F)));
    const __mmask16 three = static_cast<__mmask16>(~mask(InRange16(v, 0, 0x7FF)));
    const __m256i six = _mm256_set1_epi16(0x3F);
    const __m256i continuation = _mm256_set1_epi16(0x80);
    const __m256i low6 = _mm256_or_si256(_mm256_and_si256(v, six), continuation);
    const __m256i middle6 =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 6), six), continuation);
    const __m256i lead2 = _mm256_or_si256(_mm256_srli_epi16(v, 6), _mm256_set1_epi16(0xC0));
    const __m256i lead3 = _mm256_or_si256(_mm256_srli_epi16(v, 12), _mm256_set1_epi16(0xE0));
    // A pair's code point is w << 10 | (low & 3FF), w = (high & 3FF) + 40.
    const __m256i next = _mm256_permutexvar_epi16(
        _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15), v);
    const __m256i w =
        _mm256_add_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0x3FF)), _mm256_set1_epi16(0x40));
    const __m256i lead4 = _mm256_or_si256(_mm256_srli_epi16(w, 8), _mm256_set1_epi16(0xF0));
    const __m256i pair1 =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(w, 2), six), continuation);
    const __m256i pair2 = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(w, _mm256_set1_epi16(3)), 4),
                        _mm256_and_si256(_mm256_srli_epi16(next, 6), _mm256_set1_epi16(0xF))),
        continuation);
    __m256i first = _mm256_mask_blend_epi16(two, v, _mm256_mask_blend_epi16(three, lead2, lead3));
    first = _mm256_mask_blend_epi16(pair_high, first, lead4);
    first = _mm256_mask_blend_epi16(pair_low, first, low6);
    const __m256i second =
        _mm256_mask_blend_epi16(pair_high, _mm256_mask_blend_epi16(three, low6, middle6), pair1);
    const __m256i third = _mm256_mask_blend_epi16(pair_high, low6, pair2);
    const __m512i slots = _mm512_permutexvar_epi8(
        SlotSources(), Rows(_mm256_cvtepi16_epi8(first), _mm256_cvtepi16_epi8(second),
                            _mm256_cvtepi16_epi8(third)));
    const std::uint64_t kept = 0x249249249249 |
                               _pdep_u64(two & ~pair_low & 0xFFFFu, 0x492492492492) |
                               _pdep_u64(three & ~pair_low & 0xFFFFu, 0x924924924924);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, slots));
    return static_cast<std::size_t>(std::popcount(kept));
  }

  // Sixteen ASCII units, widened back to units. Writes 48 units whatever the
  // output's length.
  static constexpr std::size_t kAsciiSlack = 48;
  static char16_t* EscapeAscii(UnitVector v, SpaceAs space, const ByteEscapes&, char16_t* out) {
    std::size_t count = 0;
    const __m512i packed = Escaped(_mm256_cvtepi16_epi8(v), space, count);
    _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(packed)));
    Store(out + 32, _mm256_cvtepu8_epi16(_mm512_extracti32x4_epi32(packed, 2)));
    return out + count;
  }

  // The UTF-8 bytes of a vector's text, sixteen at a time; the last few a
  // table lookup each. Writes up to 48 units past its output.
  static char16_t* EscapeUtf8(const std::uint8_t* bytes, std::size_t length, SpaceAs space,
                              const ByteEscapes& escapes, char16_t* out) {
    std::size_t k = 0;
    for (; length - k >= 16; k += 16) {
      std::size_t count = 0;
      const __m512i packed = Escaped(x86::LoadBytes(bytes + k), space, count);
      _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(packed)));
      Store(out + 32, _mm256_cvtepu8_epi16(_mm512_extracti32x4_epi32(packed, 2)));
      out += count;
    }
    for (; k < length; ++k) out = EscapeByteWide(bytes[k], escapes, out);
    return out;
  }

  // Sixteen bytes, any of them. Writes 64 bytes whatever the output's length.
  static constexpr std::size_t kByteSlack = 48;
  static char* EscapeBytes(ByteVector bytes, std::uint32_t, SpaceAs space, const ByteEscapes8&,
                           char* out) {
    std::size_t count = 0;
    _mm512_storeu_si512(out, Escaped(bytes, space, count));
    return out + count;
  }
};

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
