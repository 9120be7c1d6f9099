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
  static std::uint32_t Latin1(UnitVector v) { return Bits(InRange16(v, 0, 0xFF)); }
  static void StoreNarrowed(unsigned char* out, UnitVector v) {
    // The pack works within each half: its first and third quarters hold
    // the sixteen bytes.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  }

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
            ~Bits(_mm256_or_si256(below_800, surrogate)), Bits(surrogate),
            Bits(InRange16(v, 0xD800, 0xDBFF))};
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
  // Units with no surrogate only: pairs are left to the code point steps.
  static char16_t* EscapeUnits(UnitVector v, SpaceAs, const ByteEscapes& escapes, char16_t* out) {
    if (Classify(v, SpaceAs::kEscape).surrogate != 0) return nullptr;
    alignas(32) char16_t units[kUnits];
    Store(units, v);
    return x86::EscapeUnitsOneByOne<kUnits>(units, escapes, out);
  }
  static char16_t* EscapeUtf8(const std::uint8_t* bytes, std::size_t length, SpaceAs,
                              const ByteEscapes& escapes, char16_t* out) {
    return x86::EscapeUtf8OneByOne(bytes, length, escapes, out);
  }
  static constexpr std::size_t kByteSlack = 3;
  // Thirty-two bytes at a time.
  static std::size_t CopyUnreserved(const unsigned char* bytes, std::size_t size, char* out) {
    std::size_t copied = 0;
    for (; size - copied >= 32; copied += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + copied));
      if (static_cast<std::uint32_t>(_mm256_movemask_epi8(UnreservedByteLanes(block))) !=
          0xFFFFFFFF)
        break;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + copied), block);
    }
    return copied;
  }
  static char* EscapeBytes(ByteVector bytes, std::uint32_t changed, SpaceAs,
                           const ByteEscapes8& escapes, char* out) {
    return x86::EscapeBytesOneByOne(bytes, changed, escapes, out);
  }
  // The unreserved bytes by two table lookups, one by each half of a byte:
  // a bit for each run of them, set where both halves allow it. Bit 0:
  // "-" "." (2D 2E); 1: digits (30-39); 2: A-O a-o (41-4F 61-6F); 3: P-Z "_"
  // (50-5A 5F); 4: p-z "~" (70-7A 7E). No high half from 8 up allows any.
  static __m256i UnreservedByteLanes(__m256i bytes) {
    const __m256i by_high =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 1, 2, 4, 8, 4, 16, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m256i by_low = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(26, 30, 30, 30, 30, 30, 30, 30, 30, 30, 28, 4, 4, 5, 21, 12));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i high =
        _mm256_shuffle_epi8(by_high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    const __m256i low = _mm256_shuffle_epi8(by_low, _mm256_and_si256(bytes, nibble));
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(high, low), _mm256_setzero_si256());
    return _mm256_xor_si256(none, _mm256_set1_epi8(-1));
  }
  // The same for sixteen bytes.
  static __m128i UnreservedByteLanes(ByteVector bytes) {
    return _mm256_castsi256_si128(UnreservedByteLanes(_mm256_castsi128_si256(bytes)));
  }
  static std::uint32_t CopyableBytes(ByteVector bytes) {
    return x86::Bits(UnreservedByteLanes(bytes));
  }
  static std::uint32_t EscapedBytes(ByteVector bytes, SpaceAs space) {
    __m128i plain = UnreservedByteLanes(bytes);
    if (space == SpaceAs::kPlus)
      plain = _mm_or_si128(plain, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    return ~x86::Bits(plain) & 0xFFFF;
  }
  static void StoreWidened(char16_t* out, ByteVector bytes) {
    Store(out, _mm256_cvtepu8_epi16(bytes));
  }
};
