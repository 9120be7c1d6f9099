// The SSE2 kernel: eight units a vector.
#include <bit>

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

  // Escapes eight ASCII units, a table lookup each.
  static constexpr std::size_t kAsciiSlack = 3;
  static char16_t* EscapeAscii(UnitVector v, SpaceAs, const ByteEscapes& escapes, char16_t* out) {
    alignas(16) char16_t units[kUnits];
    Store(units, v);
    for (const char16_t unit : units)
      out = EscapeByteWide(static_cast<std::uint8_t>(unit), escapes, out);
    return out;
  }

  static ByteVector LoadBytes(const unsigned char* bytes) { return x86::LoadBytes(bytes); }
  static void StoreBytes(char* out, ByteVector bytes) { x86::StoreBytes(out, bytes); }
  static std::uint32_t PercentBytes(ByteVector bytes) { return x86::PercentBytes(bytes); }
  static std::uint32_t OctalDigitBytes(ByteVector bytes) { return x86::OctalDigitBytes(bytes); }
  static std::uint32_t HexDigitBytes(ByteVector bytes) { return x86::HexDigitBytes(bytes); }
  // Units with no surrogate only: pairs are left to the code point steps.
  static char16_t* EscapeUnits(UnitVector v, SpaceAs, const ByteEscapes& escapes, char16_t* out) {
    if (Classify(v, SpaceAs::kEscape).surrogate != 0) return nullptr;
    alignas(16) char16_t units[kUnits];
    Store(units, v);
    return x86::EscapeUnitsOneByOne<kUnits>(units, escapes, out);
  }
  static char16_t* EscapeUtf8(const std::uint8_t* bytes, std::size_t length, SpaceAs,
                              const ByteEscapes& escapes, char16_t* out) {
    return x86::EscapeUtf8OneByOne(bytes, length, escapes, out);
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
