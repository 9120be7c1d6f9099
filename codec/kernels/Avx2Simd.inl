// The AVX2 description of the vector unit, sixteen units a vector, for the
// kernels' loops. Included inside each kernel's own namespace, within its
// target region (see Avx2.cpp).

// Per 16-bit lane: low <= v <= high.
__m256i InRange16(__m256i v, std::uint16_t low, std::uint16_t high) {
  const __m256i offset = _mm256_sub_epi16(v, _mm256_set1_epi16(static_cast<short>(low)));
  const __m256i above =
      _mm256_subs_epu16(offset, _mm256_set1_epi16(static_cast<short>(high - low)));
  return _mm256_cmpeq_epi16(above, _mm256_setzero_si256());
}

std::uint32_t Bits(__m256i mask) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask)); }

struct Avx2Simd {
  static constexpr std::size_t kUnits = 16;
  static constexpr std::uint32_t kAllUnits = 0xFFFFFFFF;
  static constexpr std::size_t kBytes = 16;
  static constexpr std::uint32_t kAllBytes = 0xFFFF;
  using UnitVector = __m256i;
  using ByteVector = __m128i;

  static UnitVector Load(const char16_t* units) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
  }
  static void Store(char16_t* out, UnitVector units) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), units);
  }

  static __m256i UnreservedLanes(UnitVector v) {
    const __m256i letters = _mm256_or_si256(InRange16(v, 'A', 'Z'), InRange16(v, 'a', 'z'));
    const __m256i digits_marks = _mm256_or_si256(InRange16(v, '0', '9'), InRange16(v, '-', '.'));
    const __m256i low_line_tilde = _mm256_or_si256(_mm256_cmpeq_epi16(v, _mm256_set1_epi16('_')),
                                                   _mm256_cmpeq_epi16(v, _mm256_set1_epi16('~')));
    return _mm256_or_si256(_mm256_or_si256(letters, digits_marks), low_line_tilde);
  }
  static std::uint32_t Unreserved(UnitVector v) { return Bits(UnreservedLanes(v)); }
  static std::uint32_t Ascii(UnitVector v) { return Bits(InRange16(v, 0, 0x7F)); }

  static UnitMasks Classify(UnitVector v, SpaceAs space) {
    const __m256i unreserved = UnreservedLanes(v);
    const __m256i one_unit =
        space == SpaceAs::kPlus
            ? _mm256_or_si256(unreserved, _mm256_cmpeq_epi16(v, _mm256_set1_epi16(' ')))
            : unreserved;
    const __m256i ascii = InRange16(v, 0, 0x7F);
    const __m256i below_800 = InRange16(v, 0, 0x7FF);
    const __m256i surrogate = InRange16(v, 0xD800, 0xDFFF);
    return {Bits(_mm256_andnot_si256(one_unit, ascii)), Bits(_mm256_andnot_si256(ascii, below_800)),
            ~Bits(_mm256_or_si256(below_800, surrogate)), Bits(surrogate)};
  }

  static std::uint32_t PlainUnits(UnitVector v) {
    const __m256i percent = _mm256_cmpeq_epi16(v, _mm256_set1_epi16('%'));
    return ~Bits(_mm256_or_si256(percent, InRange16(v, 0xD800, 0xDFFF)));
  }

  // Escapes sixteen ASCII units, a table lookup each.
  static constexpr std::size_t kAsciiSlack = 3;
  static char16_t* EscapeAscii(UnitVector v, SpaceAs, const ByteEscapes& escapes, char16_t* out) {
    alignas(32) char16_t units[kUnits];
    Store(units, v);
    for (const char16_t unit : units)
      out = EscapeByteWide(static_cast<std::uint8_t>(unit), escapes, out);
    return out;
  }

  static ByteVector LoadBytes(const unsigned char* bytes) { return x86::LoadBytes(bytes); }
  static void StoreBytes(char* out, ByteVector bytes) { x86::StoreBytes(out, bytes); }
  static std::uint32_t PercentBytes(ByteVector bytes) { return x86::PercentBytes(bytes); }
  static constexpr std::size_t kByteSlack = 1;
  static char* EscapeBytes(ByteVector bytes, std::uint32_t changed, SpaceAs,
                           const ByteEscapes8& escapes, char* out) {
    return x86::EscapeBytesOneByOne(bytes, changed, escapes, out);
  }
  static std::uint32_t CopyableBytes(ByteVector bytes) {
    return x86::Bits(x86::UnreservedBytes(bytes));
  }
  static std::uint32_t EscapedBytes(ByteVector bytes, SpaceAs space) {
    return x86::EscapedBytes(bytes, space);
  }
  static void StoreWidened(char16_t* out, ByteVector bytes) {
    Store(out, _mm256_cvtepu8_epi16(bytes));
  }
};
