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

// Escapes are made four bytes at a time: a shuffle of a register holding
// the four bytes (or "%" for those escaped), their high digits and their low
// digits, by the mask of the four that are escaped, gives their escapes in
// order; kExpandedLength says how long they are.
alignas(16) constexpr std::array<std::array<std::uint8_t, 16>, 16> kExpand = [] {
  std::array<std::array<std::uint8_t, 16>, 16> table{};
  for (std::size_t mask = 0; mask < table.size(); ++mask) {
    std::size_t slot = 0;
    for (std::uint8_t k = 0; k < 4; ++k) {
      table[mask][slot++] = k;
      if ((mask >> k & 1) != 0) {
        table[mask][slot++] = static_cast<std::uint8_t>(4 + k);
        table[mask][slot++] = static_cast<std::uint8_t>(8 + k);
      }
    }
    while (slot < 16) table[mask][slot++] = 0x80;  // a shuffle's zero
  }
  return table;
}();
constexpr std::array<std::uint8_t, 16> kExpandedLength = [] {
  std::array<std::uint8_t, 16> length{};
  for (std::size_t mask = 0; mask < length.size(); ++mask) {
    length[mask] = static_cast<std::uint8_t>(4 + 2 * std::popcount(mask));
  }
  return length;
}();

// Bytes are squeezed eight at a time: by the mask of those kept, a shuffle
// that brings them to the front, and how many they are.
constexpr std::array<std::uint64_t, 256> kSqueeze = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::size_t mask = 0; mask < table.size(); ++mask) {
    std::size_t slot = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      if ((mask >> k & 1) != 0) table[mask] |= std::uint64_t{k} << (8 * slot++);
    }
  }
  return table;
}();
constexpr std::array<std::uint8_t, 256> kSqueezedLength = [] {
  std::array<std::uint8_t, 256> length{};
  for (std::size_t mask = 0; mask < length.size(); ++mask) {
    length[mask] = static_cast<std::uint8_t>(std::popcount(mask));
  }
  return length;
}();

// Four units' UTF-8, from a register of their first bytes, then their
// second and their third bytes (four each), packed: by the units beyond one
// byte (low four bits) and beyond two (high four), a shuffle and the packed
// length.
alignas(16) constexpr std::array<std::array<std::uint8_t, 16>, 256> kPackUtf8 = [] {
  std::array<std::array<std::uint8_t, 16>, 256> table{};
  for (std::size_t lengths = 0; lengths < table.size(); ++lengths) {
    std::size_t slot = 0;
    for (std::uint8_t unit = 0; unit < 4; ++unit) {
      const std::size_t length = 1 + (lengths >> unit & 1) + (lengths >> (unit + 4) & 1);
      for (std::uint8_t k = 0; k < length; ++k) {
        table[lengths][slot++] = static_cast<std::uint8_t>(4 * k + unit);
      }
    }
    while (slot < 16) table[lengths][slot++] = 0x80;
  }
  return table;
}();
constexpr std::array<std::uint8_t, 256> kPackedUtf8Length = [] {
  std::array<std::uint8_t, 256> length{};
  for (std::size_t lengths = 0; lengths < length.size(); ++lengths) {
    length[lengths] = static_cast<std::uint8_t>(4 + std::popcount(lengths));
  }
  return length;
}();

// Units of 16 bits are squeezed eight at a time: by the mask of those
// kept, a shuffle that brings their two bytes each to the front.
alignas(16) constexpr std::array<std::array<std::uint8_t, 16>, 256> kSqueezeUnits = [] {
  std::array<std::array<std::uint8_t, 16>, 256> table{};
  for (std::size_t mask = 0; mask < table.size(); ++mask) {
    std::size_t slot = 0;
    for (std::uint8_t k = 0; k < 8; ++k) {
      if ((mask >> k & 1) != 0) {
        table[mask][slot++] = static_cast<std::uint8_t>(2 * k);
        table[mask][slot++] = static_cast<std::uint8_t>(2 * k + 1);
      }
    }
    while (slot < 16) table[mask][slot++] = 0x80;
  }
  return table;
}();

// Per byte: low <= v <= high.
__m256i InRange8(__m256i v, std::uint8_t low, std::uint8_t high) {
  const __m256i offset = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(low)));
  const __m256i above = _mm256_subs_epu8(offset, _mm256_set1_epi8(static_cast<char>(high - low)));
  return _mm256_cmpeq_epi8(above, _mm256_setzero_si256());
}

struct Avx2Simd : x86::EscapeBlocksOf16 {
  // Decodes bytes[i, size) 32 bytes at a time into out, up to out_end, while
  // there are 34 bytes to read and room for 32; stops before a block with
  // a bad escape. Each escape's digits are read from blocks one and two
  // bytes on, those of an escape that the block's end cuts too, so that the
  // next block starts 32 bytes on, whatever this one held: only how far the
  // output has come passes from block to block. Leaves i and out where it
  // stopped, outside every escape.
  static void DecodeEscapeRuns(const unsigned char* bytes, std::size_t size, std::size_t& i,
                               unsigned char*& out, const unsigned char* out_end) {
    std::uint32_t carried = 0;  // digits at the block's start, of an escape the last one cut
    for (; size - i >= 34 && static_cast<std::size_t>(out_end - out) >= 32; i += 32) {
      const __m256i block = LoadBytes32(bytes + i);
      const __m256i percent = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('%'));
      const std::uint32_t percents = Bits(percent);
      if ((percents | carried) == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), block);
        out += 32;
        continue;
      }
      __m256i high_hex;
      __m256i low_hex;
      const __m256i high = HexValues(LoadBytes32(bytes + i + 1), high_hex);
      const __m256i low = HexValues(LoadBytes32(bytes + i + 2), low_hex);
      if ((percents & ~(Bits(high_hex) & Bits(low_hex))) != 0) break;
      const __m256i value = _mm256_or_si256(_mm256_slli_epi16(high, 4), low);
      const __m256i merged = _mm256_blendv_epi8(block, value, percent);
      const std::uint32_t kept = ~(percents << 1 | percents << 2 | carried);
      const __m256i squeeze =
          _mm256_add_epi8(_mm256_setr_epi64x(static_cast<long long>(kSqueeze[kept & 0xFF]),
                                             static_cast<long long>(kSqueeze[kept >> 8 & 0xFF]),
                                             static_cast<long long>(kSqueeze[kept >> 16 & 0xFF]),
                                             static_cast<long long>(kSqueeze[kept >> 24])),
                          _mm256_setr_epi64x(0, 0x0808080808080808, 0, 0x0808080808080808));
      const __m256i squeezed = _mm256_shuffle_epi8(merged, squeeze);
      const __m128i front = _mm256_castsi256_si128(squeezed);
      const __m128i back = _mm256_extracti128_si256(squeezed, 1);
      const std::size_t first = kSqueezedLength[kept & 0xFF];
      const std::size_t second = first + kSqueezedLength[kept >> 8 & 0xFF];
      const std::size_t third = second + kSqueezedLength[kept >> 16 & 0xFF];
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), front);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + first), _mm_unpackhi_epi64(front, front));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + second), back);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + third), _mm_unpackhi_epi64(back, back));
      out += third + kSqueezedLength[kept >> 24];
      // The digits of an escape in the last two bytes, in the next block.
      carried = (percents >> 31) != 0 ? 0b11 : (percents >> 30) & 1;
    }
    i += static_cast<std::size_t>(std::countr_one(carried));
  }

  // The lanes of 32 bytes of UTF-8 that start sequences of two, three and
  // four bytes, that give the low half of a pair, and that give a unit, as
  // x86::Utf8Leads has them for sixteen.
  struct Utf8Leads {
    __m256i two, three, four, low_halves, kept;
  };

  // Checks 32 bytes (and the 34 after, read) as x86::CheckUtf8Block checks
  // sixteen.
  static bool CheckUtf8Block(const unsigned char* bytes, x86::Utf8Carry& carry, Utf8Leads& leads) {
    const __m256i block = LoadBytes32(bytes);
    const __m256i next = LoadBytes32(bytes + 1);
    const std::uint32_t high = Bits(block);
    const std::uint32_t continuation = Bits(InRange8(block, 0x80, 0xBF));
    leads.two = InRange8(block, 0xC2, 0xDF);
    leads.three = InRange8(block, 0xE0, 0xEF);
    leads.four = InRange8(block, 0xF0, 0xF4);
    const std::uint64_t two = Bits(leads.two);
    const std::uint64_t three = Bits(leads.three);
    const std::uint64_t four = Bits(leads.four);
    const std::uint64_t expected =
        (two | three | four) << 1 | (three | four) << 2 | four << 3 | carry.bytes;
    const std::uint64_t following = Bits(InRange8(LoadBytes32(bytes + 32), 0x80, 0xBF));
    const auto lead = [&block](int byte) {
      return _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(byte)));
    };
    const __m256i out_of_range = _mm256_or_si256(
        _mm256_or_si256(_mm256_andnot_si256(InRange8(next, 0xA0, 0xBF), lead(0xE0)),
                        _mm256_andnot_si256(InRange8(next, 0x80, 0x9F), lead(0xED))),
        _mm256_or_si256(_mm256_andnot_si256(InRange8(next, 0x90, 0xBF), lead(0xF0)),
                        _mm256_andnot_si256(InRange8(next, 0x80, 0x8F), lead(0xF4))));
    if (continuation != static_cast<std::uint32_t>(expected) ||
        (two | three | four | continuation) != high || ((expected >> 32) & ~following) != 0 ||
        Bits(out_of_range) != 0) {
      return false;
    }
    // Each lane of four a byte on, the first from the block before.
    const __m256i after_four =
        _mm256_alignr_epi8(leads.four, _mm256_permute2x128_si256(leads.four, leads.four, 0x08), 15);
    leads.low_halves = _mm256_or_si256(
        after_four,
        _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(carry.low_half * 0xFF))));
    const __m256i ascii = _mm256_cmpgt_epi8(block, _mm256_set1_epi8(-1));
    leads.kept =
        _mm256_or_si256(_mm256_or_si256(ascii, leads.low_halves),
                        _mm256_or_si256(_mm256_or_si256(leads.two, leads.three), leads.four));
    carry = {static_cast<std::uint32_t>(expected >> 32), static_cast<std::uint32_t>(four >> 31)};
    return true;
  }

  // The first (0) or second (1) half of a register.
  static __m128i Half(__m256i v, std::size_t half) {
    return half == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
  }

  // Reads UTF-8 from bytes[i] as the SSE2 steps do, 32 bytes at a time,
  // each half's units made in one register and squeezed by shuffles. Stores
  // up to eight units past a block's: the 32 bytes after it give at least
  // ten.
  static bool ReadUtf8Runs(const unsigned char* bytes, std::size_t size, std::size_t& i,
                           char16_t*& out) {
    x86::Utf8Carry carry;
    for (; size - i >= 64; i += 32) {
      const __m256i block = LoadBytes32(bytes + i);
      if ((Bits(block) | carry.bytes) == 0) {
        Store(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(block)));
        Store(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(block, 1)));
        out += 32;
        continue;
      }
      Utf8Leads leads;
      if (!CheckUtf8Block(bytes + i, carry, leads)) {
        x86::FinishUtf8Blocks(bytes, i, out, carry);
        return true;
      }
      const std::uint32_t kept = Bits(leads.kept);
      for (const std::size_t half : {std::size_t{0}, std::size_t{1}}) {
        const std::size_t at = i + 16 * half;
        const __m256i six = _mm256_set1_epi16(0x3F);
        const __m256i first = _mm256_cvtepu8_epi16(x86::LoadBytes(bytes + at));
        const __m256i second =
            _mm256_and_si256(_mm256_cvtepu8_epi16(x86::LoadBytes(bytes + at + 1)), six);
        const __m256i third =
            _mm256_and_si256(_mm256_cvtepu8_epi16(x86::LoadBytes(bytes + at + 2)), six);
        const __m256i from_two = _mm256_or_si256(
            _mm256_slli_epi16(_mm256_and_si256(first, _mm256_set1_epi16(0x1F)), 6), second);
        const __m256i from_three = _mm256_or_si256(
            _mm256_slli_epi16(first, 12), _mm256_or_si256(_mm256_slli_epi16(second, 6), third));
        // D800 + (code point - 10000) >> 10, and DC00 + its low ten bits.
        const __m256i high_half = _mm256_add_epi16(
            _mm256_or_si256(
                _mm256_slli_epi16(_mm256_and_si256(first, _mm256_set1_epi16(0x07)), 8),
                _mm256_or_si256(_mm256_slli_epi16(second, 2), _mm256_srli_epi16(third, 4))),
            _mm256_set1_epi16(static_cast<short>(0xD800 - 0x40)));
        const __m256i low_half = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(second, _mm256_set1_epi16(0x0F)), 6),
                            third),
            _mm256_set1_epi16(static_cast<short>(0xDC00)));
        __m256i units = _mm256_blendv_epi8(
            _mm256_blendv_epi8(first, from_two, _mm256_cvtepi8_epi16(Half(leads.two, half))),
            from_three, _mm256_cvtepi8_epi16(Half(leads.three, half)));
        units = _mm256_blendv_epi8(
            _mm256_blendv_epi8(units, high_half, _mm256_cvtepi8_epi16(Half(leads.four, half))),
            low_half, _mm256_cvtepi8_epi16(Half(leads.low_halves, half)));
        const std::uint32_t half_kept = kept >> (16 * half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(units),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kSqueezeUnits[half_kept & 0xFF].data()))));
        out += kSqueezedLength[half_kept & 0xFF];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(units, 1),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kSqueezeUnits[half_kept >> 8 & 0xFF].data()))));
        out += kSqueezedLength[half_kept >> 8 & 0xFF];
      }
    }
    x86::FinishUtf8Blocks(bytes, i, out, carry);
    return false;
  }

  static __m256i LoadBytes32(const unsigned char* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }

  // Per byte, its value as a hex digit (0 where it is not one), and in
  // is_hex the bytes that are one.
  static __m256i HexValues(__m256i bytes, __m256i& is_hex) {
    const __m256i digit = InRange8(bytes, '0', '9');
    const __m256i lower = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
    const __m256i letter = InRange8(lower, 'a', 'f');
    is_hex = _mm256_or_si256(digit, letter);
    return _mm256_or_si256(
        _mm256_and_si256(digit, _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'))),
        _mm256_and_si256(letter, _mm256_sub_epi8(lower, _mm256_set1_epi8('a' - 10))));
  }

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

  struct UnitKinds {
    UnitVector ascii_escape, two_byte, beyond_two, high_surrogate, low_surrogate;
  };
  static UnitKinds Classify(UnitVector v, SpaceAs space) {
    const __m256i unreserved = UnreservedLanes(v);
    const __m256i one_unit =
        space == SpaceAs::kPlus
            ? _mm256_or_si256(unreserved, _mm256_cmpeq_epi16(v, _mm256_set1_epi16(' ')))
            : unreserved;
    const __m256i ascii = InRange16(v, 0, 0x7F);
    const __m256i below_800 = InRange16(v, 0, 0x7FF);
    return {_mm256_andnot_si256(one_unit, ascii), _mm256_andnot_si256(ascii, below_800),
            _mm256_andnot_si256(below_800, _mm256_set1_epi16(-1)), InRange16(v, 0xD800, 0xDBFF),
            InRange16(v, 0xDC00, 0xDFFF)};
  }
  static UnitVector PairHighs(const UnitKinds& kinds) {
    const __m256i low = kinds.low_surrogate;
    return _mm256_and_si256(kinds.high_surrogate,
                            _mm256_alignr_epi8(_mm256_permute2x128_si256(low, low, 0x81), low, 2));
  }
  static std::uint32_t Mask(UnitVector lanes) { return Bits(lanes); }
  static UnitVector CountUnits(UnitVector counts, UnitVector lanes) {
    return _mm256_sub_epi16(counts, lanes);
  }

  static std::uint32_t PlainUnits(UnitVector v) {
    const __m256i percent = _mm256_cmpeq_epi16(v, _mm256_set1_epi16('%'));
    return ~Bits(_mm256_or_si256(percent, InRange16(v, 0xD800, 0xDFFF)));
  }

  static ByteVector LoadBytes(const unsigned char* bytes) { return x86::LoadBytes(bytes); }
  static void StoreBytes(char* out, ByteVector bytes) { x86::StoreBytes(out, bytes); }
  static std::uint32_t PercentBytes(ByteVector bytes) { return x86::PercentBytes(bytes); }
  static std::uint32_t OctalDigitBytes(ByteVector bytes) { return x86::OctalDigitBytes(bytes); }
  static std::uint32_t HexDigitBytes(ByteVector bytes) { return x86::HexDigitBytes(bytes); }

  // Sixteen units' UTF-8 in three rows of bytes, a 16-bit lane a unit: each
  // unit's first byte (its lead, or itself), its second and its third; a
  // pair's first three bytes go with its high half and the last with its
  // low one, a lone half is U+FFFD. With the units beyond one byte and
  // beyond two. False for a pair that the vector's end cuts.
  struct Utf8Rows {
    __m256i first, second, third, beyond_one, beyond_two;
  };
  static bool Utf8RowsOf(UnitVector v, Utf8Rows& rows) {
    const __m256i high_halves = InRange16(v, 0xD800, 0xDBFF);
    if ((Bits(high_halves) >> 30) != 0) return false;
    const __m256i low_halves = InRange16(v, 0xDC00, 0xDFFF);
    // Each unit's neighbours, a unit on and a unit back.
    const __m256i next = _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 2);
    const __m256i pair_high = _mm256_and_si256(
        high_halves,
        _mm256_alignr_epi8(_mm256_permute2x128_si256(low_halves, low_halves, 0x81), low_halves, 2));
    const __m256i pair_low = _mm256_and_si256(
        low_halves,
        _mm256_alignr_epi8(high_halves, _mm256_permute2x128_si256(high_halves, high_halves, 0x08),
                           14));
    const __m256i lone = _mm256_andnot_si256(_mm256_or_si256(pair_high, pair_low),
                                             _mm256_or_si256(high_halves, low_halves));
    v = _mm256_blendv_epi8(v, _mm256_set1_epi16(static_cast<short>(0xFFFD)), lone);
    const __m256i ascii = InRange16(v, 0, 0x7F);
    const __m256i below_800 = InRange16(v, 0, 0x7FF);
    const __m256i all = _mm256_set1_epi16(-1);
    rows.beyond_one = _mm256_andnot_si256(_mm256_or_si256(ascii, pair_low), all);
    rows.beyond_two = _mm256_andnot_si256(_mm256_or_si256(below_800, pair_low), all);
    const __m256i six = _mm256_set1_epi16(0x3F);
    const __m256i continuation = _mm256_set1_epi16(0x80);
    const __m256i low6 = _mm256_or_si256(_mm256_and_si256(v, six), continuation);
    const __m256i middle6 =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 6), six), continuation);
    const __m256i lead2 = _mm256_or_si256(_mm256_srli_epi16(v, 6), _mm256_set1_epi16(0xC0));
    const __m256i lead3 = _mm256_or_si256(_mm256_srli_epi16(v, 12), _mm256_set1_epi16(0xE0));
    // A pair's code point is w << 10 | (low & 3FF), w = (high & 3FF) + 40.
    const __m256i w =
        _mm256_add_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0x3FF)), _mm256_set1_epi16(0x40));
    const __m256i lead4 = _mm256_or_si256(_mm256_srli_epi16(w, 8), _mm256_set1_epi16(0xF0));
    const __m256i pair1 =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(w, 2), six), continuation);
    const __m256i pair2 = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(w, _mm256_set1_epi16(3)), 4),
                        _mm256_and_si256(_mm256_srli_epi16(next, 6), _mm256_set1_epi16(0xF))),
        continuation);
    rows.first = _mm256_blendv_epi8(_mm256_blendv_epi8(lead3, lead2, below_800), v, ascii);
    rows.first =
        _mm256_blendv_epi8(_mm256_blendv_epi8(rows.first, lead4, pair_high), low6, pair_low);
    rows.second =
        _mm256_blendv_epi8(_mm256_blendv_epi8(middle6, low6, below_800), pair1, pair_high);
    rows.third = _mm256_blendv_epi8(low6, pair2, pair_high);
    return true;
  }

  // Their UTF-8, written four units at a time: the rows' bytes for four
  // units in one register, packed by a shuffle; nullptr where Utf8RowsOf
  // cannot make it. Writes up to twelve bytes past it.
  static constexpr std::size_t kUtf8Slack = 12;
  static char* Utf8Units(UnitVector v, char* out) {
    Utf8Rows rows;
    if (!Utf8RowsOf(v, rows)) return nullptr;
    // In each half, eight first bytes then eight second ones, and the third
    // ones twice; four bytes a row of four units, ordered so that the
    // 64-bit halves pair each four units' first and second bytes with their
    // third.
    const __m256i first_second =
        _mm256_shuffle_epi32(_mm256_packus_epi16(rows.first, rows.second), 0xD8);
    const __m256i third = _mm256_shuffle_epi32(_mm256_packus_epi16(rows.third, rows.third), 0x50);
    const __m256i even = _mm256_unpacklo_epi64(first_second, third);  // units 0-3, 8-11
    const __m256i odd = _mm256_unpackhi_epi64(first_second, third);   // units 4-7, 12-15
    const auto longer = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_packs_epi16(rows.beyond_one, rows.beyond_two)));
    const __m128i groups[4] = {_mm256_castsi256_si128(even), _mm256_castsi256_si128(odd),
                               _mm256_extracti128_si256(even, 1), _mm256_extracti128_si256(odd, 1)};
    // Per half: units beyond one byte in bits 0-7, beyond two in 8-15.
    for (std::size_t group = 0; group < 4; ++group) {
      const std::uint32_t half = longer >> (16 * (group / 2));
      const std::uint32_t lengths =
          (half >> (4 * (group % 2)) & 0xF) | (half >> (4 * (group % 2) + 4) & 0xF0);
      x86::StoreBytes(
          out, _mm_shuffle_epi8(groups[group], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                   kPackUtf8[lengths].data()))));
      out += kPackedUtf8Length[lengths];
    }
    return out;
  }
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
  // The escapes of 32 bytes, four bytes' at a time: their characters ("%"
  // for a byte escaped, "+" for a space made one) and hex digits made in one
  // register and grouped, four bytes' in each 128-bit lane, then each
  // lane's group expanded by a shuffle from kExpand. expanded[k] holds
  // bytes 4k to 4k + 3 in its first half and 16 + 4k to 19 + 4k in its
  // second; returns the mask of the bytes escaped.
  static std::uint32_t ExpandEscapes(const unsigned char* bytes, SpaceAs space,
                                     __m256i (&expanded)[4]) {
    __m256i block = LoadBytes32(bytes);
    __m256i plain = UnreservedByteLanes(block);
    if (space == SpaceAs::kPlus) {
      const __m256i spaces = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(' '));
      block = _mm256_blendv_epi8(block, _mm256_set1_epi8('+'), spaces);
      plain = _mm256_or_si256(plain, spaces);
    }
    const __m256i hex = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i high =
        _mm256_shuffle_epi8(hex, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble));
    const __m256i low = _mm256_shuffle_epi8(hex, _mm256_and_si256(block, nibble));
    const __m256i first = _mm256_blendv_epi8(_mm256_set1_epi8('%'), block, plain);
    // Four rows of four bytes' columns, transposed.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first_high_front = _mm256_unpacklo_epi32(first, high);
    const __m256i low_front = _mm256_unpacklo_epi32(low, zero);
    const __m256i first_high_back = _mm256_unpackhi_epi32(first, high);
    const __m256i low_back = _mm256_unpackhi_epi32(low, zero);
    const __m256i groups[4] = {_mm256_unpacklo_epi64(first_high_front, low_front),
                               _mm256_unpackhi_epi64(first_high_front, low_front),
                               _mm256_unpacklo_epi64(first_high_back, low_back),
                               _mm256_unpackhi_epi64(first_high_back, low_back)};
    const std::uint32_t escaped = ~Bits(plain);
    for (std::size_t group = 0; group < 4; ++group) {
      const std::uint32_t front = escaped >> (4 * group) & 0xF;
      const std::uint32_t back = escaped >> (16 + 4 * group) & 0xF;
      const __m256i shuffle = _mm256_inserti128_si256(
          _mm256_castsi128_si256(
              _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand[front].data()))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand[back].data())), 1);
      expanded[group] = _mm256_shuffle_epi8(groups[group], shuffle);
    }
    return escaped;
  }

  // Thirty-two bytes' escapes, as ExpandEscapes makes them, stored in order.
  // Writes up to twelve bytes past its output.
  static constexpr std::size_t kBytesEscaped = 32;
  static constexpr std::size_t kByteSlack = 12;
  static char* EscapeBytes(const unsigned char* bytes, ByteVector, std::uint32_t, SpaceAs space,
                           const ByteEscapes8&, char* out) {
    __m256i expanded[4];
    const std::uint32_t escaped = ExpandEscapes(bytes, space, expanded);
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::size_t group = 0; group < 4; ++group) {
        x86::StoreBytes(out, Half(expanded[group], half));
        out += kExpandedLength[escaped >> (16 * half + 4 * group) & 0xF];
      }
    }
    return out;
  }

  // The same as units. Writes up to twelve units past them.
  static constexpr std::size_t kEscapedBytes = 32;
  static constexpr std::size_t kEscapeSlack = 12;
  static char16_t* EscapeIntoUnits(const unsigned char* bytes, SpaceAs space, const ByteEscapes&,
                                   char16_t* out) {
    __m256i expanded[4];
    const std::uint32_t escaped = ExpandEscapes(bytes, space, expanded);
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::size_t group = 0; group < 4; ++group) {
        Store(out, _mm256_cvtepu8_epi16(Half(expanded[group], half)));
        out += kExpandedLength[escaped >> (16 * half + 4 * group) & 0xF];
      }
    }
    return out;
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
  static std::size_t CountBits(std::uint32_t mask) {
    return static_cast<std::size_t>(std::popcount(mask));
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
