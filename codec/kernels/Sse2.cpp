// The SSE2 kernel: eight units a vector.
#include <bit>
#include <cstring>

#include "codec/kernels/Escapes.h"
#include "codec/kernels/VectorUnit.h"
#include "codec/kernels/X86.h"

namespace corvuna::kernels::sse2 {
namespace {

using x86::Bits;
using x86::InRange16;

struct Simd : x86::EscapeBlocksOf16 {
  static constexpr std::size_t kUnits = 8;
  static constexpr std::uint32_t kAllUnits = 0xFFFF;
  static constexpr std::size_t kBytes = 16;
  static constexpr std::uint32_t kAllBytes = 0xFFFF;
  using UnitVector = __m128i;
  using ByteVector = __m128i;

  static UnitVector Load(const char16_t* units) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  }
  static void Store(char16_t* out, UnitVector units) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
  }

  static __m128i UnreservedLanes(UnitVector v) {
    const __m128i letters = _mm_or_si128(InRange16(v, 'A', 'Z'), InRange16(v, 'a', 'z'));
    const __m128i digits_marks = _mm_or_si128(InRange16(v, '0', '9'), InRange16(v, '-', '.'));
    const __m128i low_line_tilde = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('_')),
                                                _mm_cmpeq_epi16(v, _mm_set1_epi16('~')));
    return _mm_or_si128(_mm_or_si128(letters, digits_marks), low_line_tilde);
  }
  static std::uint32_t Unreserved(UnitVector v) { return Bits(UnreservedLanes(v)); }
  static std::uint32_t Ascii(UnitVector v) { return Bits(InRange16(v, 0, 0x7F)); }
  static std::uint32_t Latin1(UnitVector v) { return Bits(InRange16(v, 0, 0xFF)); }
  static void StoreNarrowed(unsigned char* out, UnitVector v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
  }

  static UnitMasks Classify(UnitVector v, SpaceAs space) {
    const __m128i unreserved = UnreservedLanes(v);
    const __m128i one_unit = space == SpaceAs::kPlus
                                 ? _mm_or_si128(unreserved, _mm_cmpeq_epi16(v, _mm_set1_epi16(' ')))
                                 : unreserved;
    const __m128i ascii = InRange16(v, 0, 0x7F);
    const __m128i below_800 = InRange16(v, 0, 0x7FF);
    const __m128i surrogate = InRange16(v, 0xD800, 0xDFFF);
    return {Bits(_mm_andnot_si128(one_unit, ascii)), Bits(_mm_andnot_si128(ascii, below_800)),
            ~Bits(_mm_or_si128(below_800, surrogate)) & kAllUnits, Bits(surrogate),
            Bits(InRange16(v, 0xD800, 0xDBFF))};
  }

  // Units that decoding copies as they are: neither "%" nor a surrogate.
  static std::uint32_t PlainUnits(UnitVector v) {
    const __m128i percent = _mm_cmpeq_epi16(v, _mm_set1_epi16('%'));
    return ~Bits(_mm_or_si128(percent, InRange16(v, 0xD800, 0xDFFF))) & kAllUnits;
  }

  static ByteVector LoadBytes(const unsigned char* bytes) { return x86::LoadBytes(bytes); }
  static void StoreBytes(char* out, ByteVector bytes) { x86::StoreBytes(out, bytes); }
  static std::uint32_t PercentBytes(ByteVector bytes) { return x86::PercentBytes(bytes); }
  static std::uint32_t OctalDigitBytes(ByteVector bytes) { return x86::OctalDigitBytes(bytes); }
  static std::uint32_t HexDigitBytes(ByteVector bytes) { return x86::HexDigitBytes(bytes); }
  // Eight units' UTF-8, made in registers a lane of four bytes a unit (a
  // pair's first three bytes with its high half and the last with its low
  // one, a lone half as U+FFFD), then stored a lane at a time, each store
  // overlapping the bytes the last one did not need. nullptr for a pair that
  // the vector's end cuts. Writes up to three bytes past it.
  static constexpr std::size_t kUtf8Slack = 3;
  static char* Utf8Units(UnitVector v, char* out) {
    const __m128i high_halves = InRange16(v, 0xD800, 0xDBFF);
    if ((Bits(high_halves) >> 14) != 0) return nullptr;
    const __m128i low_halves = InRange16(v, 0xDC00, 0xDFFF);
    const __m128i next = _mm_srli_si128(v, 2);
    const __m128i pair_high = _mm_and_si128(high_halves, _mm_srli_si128(low_halves, 2));
    const __m128i pair_low = _mm_and_si128(low_halves, _mm_slli_si128(high_halves, 2));
    const __m128i lone =
        _mm_andnot_si128(_mm_or_si128(pair_high, pair_low), _mm_or_si128(high_halves, low_halves));
    const __m128i units16 = Select(lone, _mm_set1_epi16(static_cast<short>(0xFFFD)), v);
    const __m128i zero = _mm_setzero_si128();
    const __m128i six = _mm_set1_epi32(0x3F);
    const __m128i continuation = _mm_set1_epi32(0x80);
    for (const int half : {0, 1}) {
      // Masks widen by pairing each lane with itself.
      const __m128i units =
          half == 0 ? _mm_unpacklo_epi16(units16, zero) : _mm_unpackhi_epi16(units16, zero);
      const __m128i following =
          half == 0 ? _mm_unpacklo_epi16(next, zero) : _mm_unpackhi_epi16(next, zero);
      const __m128i starts_pair = half == 0 ? _mm_unpacklo_epi16(pair_high, pair_high)
                                            : _mm_unpackhi_epi16(pair_high, pair_high);
      const __m128i ends_pair = half == 0 ? _mm_unpacklo_epi16(pair_low, pair_low)
                                          : _mm_unpackhi_epi16(pair_low, pair_low);
      const __m128i low6 = _mm_or_si128(_mm_and_si128(units, six), continuation);
      const __m128i middle6 =
          _mm_or_si128(_mm_and_si128(_mm_srli_epi32(units, 6), six), continuation);
      const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                                       _mm_slli_epi32(low6, 8));
      const __m128i three =
          _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 12), _mm_set1_epi32(0xE0)),
                       _mm_or_si128(_mm_slli_epi32(middle6, 8), _mm_slli_epi32(low6, 16)));
      const __m128i code_point = _mm_add_epi32(
          _mm_or_si128(_mm_slli_epi32(_mm_and_si128(units, _mm_set1_epi32(0x3FF)), 10),
                       _mm_and_si128(following, _mm_set1_epi32(0x3FF))),
          _mm_set1_epi32(0x10000));
      const __m128i four = _mm_or_si128(
          _mm_or_si128(_mm_srli_epi32(code_point, 18), _mm_set1_epi32(0xF0)),
          _mm_or_si128(
              _mm_slli_epi32(
                  _mm_or_si128(_mm_and_si128(_mm_srli_epi32(code_point, 12), six), continuation),
                  8),
              _mm_slli_epi32(
                  _mm_or_si128(_mm_and_si128(_mm_srli_epi32(code_point, 6), six), continuation),
                  16)));
      const __m128i beyond_one =
          _mm_andnot_si128(ends_pair, _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7F)));
      const __m128i beyond_two =
          _mm_andnot_si128(ends_pair, _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7FF)));
      __m128i lanes = Select(beyond_two, three, Select(beyond_one, two, units));
      lanes = Select(starts_pair, four, Select(ends_pair, low6, lanes));
      // 1, 2 or 3: the masks are -1 where they hold.
      const __m128i lengths =
          _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(1), beyond_one), beyond_two);
      alignas(16) std::uint32_t lane_bytes[4];
      alignas(16) std::uint32_t lane_lengths[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lane_bytes), lanes);
      _mm_store_si128(reinterpret_cast<__m128i*>(lane_lengths), lengths);
      for (std::size_t k = 0; k < 4; ++k) {
        std::memcpy(out, &lane_bytes[k], sizeof lane_bytes[k]);
        out += lane_lengths[k];
      }
    }
    return out;
  }
  // Where mask is set, a; elsewhere b.
  static __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  // Sixteen bytes, a table lookup each. Writes up to three units past them.
  static constexpr std::size_t kEscapedBytes = 16;
  static constexpr std::size_t kEscapeSlack = 3;
  static char16_t* EscapeIntoUnits(const unsigned char* bytes, SpaceAs, const ByteEscapes& escapes,
                                   char16_t* out) {
    for (std::size_t k = 0; k < kEscapedBytes; ++k) out = EscapeByteWide(bytes[k], escapes, out);
    return out;
  }
  static constexpr std::size_t kByteSlack = 3;
  static std::size_t CopyUnreserved(const unsigned char* bytes, std::size_t size, char* out) {
    std::size_t copied = 0;
    for (; size - copied >= 16; copied += 16) {
      const __m128i block = x86::LoadBytes(bytes + copied);
      if (x86::Bits(x86::UnreservedBytes(block)) != 0xFFFF) break;
      x86::StoreBytes(out + copied, block);
    }
    return copied;
  }
  static char* EscapeBytes(const unsigned char* bytes, ByteVector, std::uint32_t, SpaceAs,
                           const ByteEscapes8& escapes, char* out) {
    return x86::EscapeBytesOneByOne(bytes, escapes, out);
  }
  static std::uint32_t CopyableBytes(ByteVector bytes) { return Bits(x86::UnreservedBytes(bytes)); }
  static std::uint32_t EscapedBytes(ByteVector bytes, SpaceAs space) {
    return x86::EscapedBytes(bytes, space);
  }
  static void StoreWidened(char16_t* out, ByteVector bytes) {
    Store(out, _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    Store(out + 8, _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
  }
};

static_assert(EscapeBlockDecoder<Simd>, "the SSE2 kernel decodes escapes a block at a time");

#include "codec/kernels/Loops.inl"

}  // namespace
}  // namespace corvuna::kernels::sse2

namespace corvuna::kernels {
const Kernel kSse2 = sse2::MakeKernel("sse2");
}  // namespace corvuna::kernels
