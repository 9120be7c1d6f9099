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

// Supplies the vector steps from which the loops in Loops.inl are built, for text as eight UTF-16
// units and for bytes sixteen at a time. Tests give lanes of all ones or all zeros, which are
// combined as vectors, then turned into bit masks by Bits or counted. The functions keep no state,
// so the caller carries the output pointer from one call to the next and leaves the slack that the
// wide writes need.
struct Simd : x86::EscapeBlocksOf16 {
  static constexpr std::size_t kUnits = 8;
  // A unit mask has two bits a unit, as Bits takes one from each byte of a 16-bit lane: unit k
  // owns bits 2k and 2k + 1. A bit position must therefore be halved to give a unit index, unlike
  // in the byte masks.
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

  // Must accept the same characters as IsUnreserved in Tables.h, since the table writes what these
  // lanes do not pass. "-" and "." are neighbours (0x2D, 0x2E), so one range covers both.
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
  // The pack saturates instead of truncating: 0x100 would become 0xFF, and 0x8000, read as
  // negative, 0. The result is right only for units that Latin1 marks. Writes eight bytes.
  static void StoreNarrowed(unsigned char* out, UnitVector v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
  }

  // The kinds overlap: surrogates are in beyond_two as well as in their own lanes, so a count of
  // three-byte units has to allow for pairs.
  struct UnitKinds {
    UnitVector ascii_escape, two_byte, beyond_two, high_surrogate, low_surrogate;
  };
  static UnitKinds Classify(UnitVector v, SpaceAs space) {
    const __m128i unreserved = UnreservedLanes(v);
    const __m128i one_unit = space == SpaceAs::kPlus
                                 ? _mm_or_si128(unreserved, _mm_cmpeq_epi16(v, _mm_set1_epi16(' ')))
                                 : unreserved;
    const __m128i ascii = InRange16(v, 0, 0x7F);
    const __m128i below_800 = InRange16(v, 0, 0x7FF);
    // andnot inverts its first operand, so these are ASCII but not one_unit, below 0x800 but not
    // ASCII, and everything from 0x800 up.
    return {_mm_andnot_si128(one_unit, ascii), _mm_andnot_si128(ascii, below_800),
            _mm_andnot_si128(below_800, _mm_set1_epi16(-1)), InRange16(v, 0xD800, 0xDBFF),
            InRange16(v, 0xDC00, 0xDFFF)};
  }
  static UnitVector PairHighs(const UnitKinds& kinds) {
    // The shift brings lane k + 1 down to lane k, so a high half stays marked only if a low half
    // follows it. Zero enters lane 7, so a pair that runs into the next vector is not marked here.
    return _mm_and_si128(kinds.high_surrogate, _mm_srli_si128(kinds.low_surrogate, 2));
  }
  static std::uint32_t Mask(UnitVector lanes) { return Bits(lanes); }
  static UnitVector CountUnits(UnitVector counts, UnitVector lanes) {
    // A set lane is -1, so subtracting it adds one. The counts are 16 bits wide and must be summed
    // up before 65,536 additions could wrap a lane.
    return _mm_sub_epi16(counts, lanes);
  }

  // Units that decoding copies as they are: neither "%" nor a surrogate.
  static std::uint32_t PlainUnits(UnitVector v) {
    const __m128i percent = _mm_cmpeq_epi16(v, _mm_set1_epi16('%'));
    // The inversion also sets the 16 bits above the mask; kAllUnits clears them, so a fully plain
    // vector compares equal to it.
    return ~Bits(_mm_or_si128(percent, InRange16(v, 0xD800, 0xDFFF))) & kAllUnits;
  }

  static ByteVector LoadBytes(const unsigned char* bytes) { return x86::LoadBytes(bytes); }
  static void StoreBytes(char* out, ByteVector bytes) { x86::StoreBytes(out, bytes); }
  static std::uint32_t PercentBytes(ByteVector bytes) { return x86::PercentBytes(bytes); }
  static std::uint32_t OctalDigitBytes(ByteVector bytes) { return x86::OctalDigitBytes(bytes); }
  static std::uint32_t HexDigitBytes(ByteVector bytes) { return x86::HexDigitBytes(bytes); }
  // Eight units' UTF-8, made in registers: each unit's first byte (its
  // lead, or itself), second and third in 16-bit lanes (a pair's first three
  // bytes with its high half and the last with its low one, a lone half as
  // U+FFFD), put together in a lane of four bytes a unit and stored a lane at
  // a time, each store overlapping the bytes the last one did not need.
  // nullptr for a pair that the vector's end cuts. Writes up to three bytes
  // past it.
  static constexpr std::size_t kUtf8Slack = 3;
  static char* Utf8Units(UnitVector v, char* out) {
    const __m128i high_halves = InRange16(v, 0xD800, 0xDBFF);
    // Bits 14 and 15 belong to the last unit. Leaving here means nothing has been written and the
    // caller can handle the pair another way.
    if ((Bits(high_halves) >> 14) != 0) return nullptr;
    const __m128i low_halves = InRange16(v, 0xDC00, 0xDFFF);
    const __m128i next = _mm_srli_si128(v, 2);
    const __m128i pair_high = _mm_and_si128(high_halves, _mm_srli_si128(low_halves, 2));
    // Shifting the other way brings lane k - 1 up to lane k. A low half in lane 0 thus counts as
    // lone, so a vector must not start in the middle of a pair.
    const __m128i pair_low = _mm_and_si128(low_halves, _mm_slli_si128(high_halves, 2));
    const __m128i lone =
        _mm_andnot_si128(_mm_or_si128(pair_high, pair_low), _mm_or_si128(high_halves, low_halves));
    // Done before the length classes are worked out, so that a lone half takes the ordinary
    // three-byte path and comes out as EF BF BD.
    v = Select(lone, _mm_set1_epi16(static_cast<short>(0xFFFD)), v);
    const __m128i ascii = InRange16(v, 0, 0x7F);
    const __m128i below_800 = InRange16(v, 0, 0x7FF);
    const __m128i six = _mm_set1_epi16(0x3F);
    const __m128i continuation = _mm_set1_epi16(0x80);
    const __m128i low6 = _mm_or_si128(_mm_and_si128(v, six), continuation);
    const __m128i middle6 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 6), six), continuation);
    const __m128i lead2 = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i lead3 = _mm_or_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(0xE0));
    // A pair's code point is w << 10 | (low & 3FF), w = (high & 3FF) + 40.
    const __m128i w = _mm_add_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3FF)), _mm_set1_epi16(0x40));
    // For U+1F600, units D83D DE00, w is 3D + 40 = 7D: lead4 is F0, pair1 is 80 | 1F = 9F, pair2
    // is 80 | 10 | 8 = 98, and the low half's low6 gives the final 80.
    const __m128i lead4 = _mm_or_si128(_mm_srli_epi16(w, 8), _mm_set1_epi16(0xF0));
    const __m128i pair1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(w, 2), six), continuation);
    const __m128i pair2 =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(w, _mm_set1_epi16(3)), 4),
                                  _mm_and_si128(_mm_srli_epi16(next, 6), _mm_set1_epi16(0xF))),
                     continuation);
    __m128i first = Select(ascii, v, Select(below_800, lead2, lead3));
    // A pair's low half supplies only the fourth byte, as its first byte with a length of 1; its
    // second and third are overwritten or fall in the slack.
    first = Select(pair_low, low6, Select(pair_high, lead4, first));
    const __m128i second = Select(pair_high, pair1, Select(below_800, low6, middle6));
    const __m128i third = Select(pair_high, pair2, low6);
    const __m128i first_two = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    // 1, 2 or 3 (the masks are -1 where they hold), but 1 for a low half.
    const __m128i lengths =
        Select(pair_low, _mm_set1_epi16(1),
               _mm_add_epi16(_mm_add_epi16(_mm_set1_epi16(3), ascii), below_800));
    alignas(16) std::uint32_t lane_bytes[8];
    alignas(16) std::uint16_t lane_lengths[8];
    // Interleaving puts first, second, third and a zero byte in memory order in each 32-bit lane,
    // units 0 to 3 here and 4 to 7 in the next store.
    _mm_store_si128(reinterpret_cast<__m128i*>(lane_bytes), _mm_unpacklo_epi16(first_two, third));
    _mm_store_si128(reinterpret_cast<__m128i*>(lane_bytes + 4),
                    _mm_unpackhi_epi16(first_two, third));
    _mm_store_si128(reinterpret_cast<__m128i*>(lane_lengths), lengths);
    for (std::size_t k = 0; k < kUnits; ++k) {
      // Copies four bytes whatever the length, then moves on by one to three, so the next copy
      // covers the surplus. After the last unit up to three stray bytes remain, which is
      // kUtf8Slack.
      std::memcpy(out, &lane_bytes[k], sizeof lane_bytes[k]);
      out += lane_lengths[k];
    }
    return out;
  }
  // Where mask is set, a; elsewhere b.
  static __m128i Select(__m128i mask, __m128i a, __m128i b) {
    // Works bit by bit, so each mask lane must be all ones or all zeros. SSE2 has no blend
    // instruction.
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  // Sixteen bytes, a table lookup each. Writes up to three units past them.
  static constexpr std::size_t kEscapedBytes = 16;
  static constexpr std::size_t kEscapeSlack = 3;
  // The space mode goes unused because the table passed in already holds what a space becomes.
  static char16_t* EscapeIntoUnits(const unsigned char* bytes, SpaceAs, const ByteEscapes& escapes,
                                   char16_t* out) {
    for (std::size_t k = 0; k < kEscapedBytes; ++k) out = EscapeByteWide(bytes[k], escapes, out);
    return out;
  }
  static constexpr std::size_t kBytesEscaped = 16;
  static constexpr std::size_t kByteSlack = 3;
  // Returns a multiple of 16, stopping before the first block that holds any other byte: 40
  // unreserved bytes give 32. The caller must encode the rest, including a tail under 16 bytes.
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
  // A space is not copyable in either mode, since it becomes "+" or "%20".
  static std::uint32_t CopyableBytes(ByteVector bytes) { return Bits(x86::UnreservedBytes(bytes)); }
  // Without a popcount instruction, which SSE2 processors may not have.
  static std::size_t CountBits(std::uint32_t mask) { return x86::CountBits16(mask); }
  static std::uint32_t EscapedBytes(ByteVector bytes, SpaceAs space) {
    return x86::EscapedBytes(bytes, space);
  }
  static void StoreWidened(char16_t* out, ByteVector bytes) {
    // Interleaving with zero makes each byte a unit of the same value, as Latin-1 requires; the
    // low eight bytes come first, and 16 units are written in all.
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
