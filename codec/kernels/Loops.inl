// The kernels' loops, written once over a description of the vector unit
// (VectorUnit.h). Included inside each kernel's own namespace, where Simd
// names that description, so that every kernel gets its own copy, compiled
// for its own instruction set.

static_assert(VectorUnit<Simd>, "Simd must describe the vector unit as VectorUnit.h says");

// The sum of a vector's lanes of counts.
inline std::size_t SumOfLanes(typename Simd::UnitVector counts) {
  alignas(64) char16_t lanes[Simd::kUnits];
  Simd::Store(lanes, counts);
  std::size_t sum = 0;
  for (const char16_t lane : lanes) sum += lane;
  return sum;
}

TextCounts CountText(const char16_t* text, std::size_t size, SpaceAs space) {
  // The last unit's bits in a mask.
  constexpr std::uint32_t kLastUnit = Simd::kAllUnits ^ (Simd::kAllUnits >> 2);
  TextCounts counts;
  // Each kind is counted in the lanes of a vector of counts, emptied before
  // a lane can overflow. Every surrogate counts as three bytes; each pair's
  // two are then taken back and the pair counted, the one that a vector's
  // end cuts with the vector of its high half.
  constexpr std::size_t kVectorsPerSum = 0xFFFF;
  typename Simd::UnitVector ascii_escapes{};
  typename Simd::UnitVector two_byte{};
  typename Simd::UnitVector three_byte{};
  typename Simd::UnitVector pair_lanes{};
  std::size_t pairs = 0;
  std::size_t in_lanes = 0;
  const auto empty_lanes = [&] {
    counts.ascii_escapes += SumOfLanes(ascii_escapes);
    counts.two_byte += SumOfLanes(two_byte);
    counts.three_byte += SumOfLanes(three_byte);
    pairs += SumOfLanes(pair_lanes);
    ascii_escapes = two_byte = three_byte = pair_lanes = typename Simd::UnitVector{};
    in_lanes = 0;
  };
  std::size_t i = 0;
  for (; size - i >= Simd::kUnits; i += Simd::kUnits) {
    const typename Simd::UnitVector units = Simd::Load(text + i);
    if (Simd::Unreserved(units) == Simd::kAllUnits) continue;
    const typename Simd::UnitKinds kinds = Simd::Classify(units, space);
    ascii_escapes = Simd::CountUnits(ascii_escapes, kinds.ascii_escape);
    two_byte = Simd::CountUnits(two_byte, kinds.two_byte);
    three_byte = Simd::CountUnits(three_byte, kinds.beyond_two);
    pair_lanes = Simd::CountUnits(pair_lanes, Simd::PairHighs(kinds));
    if (++in_lanes == kVectorsPerSum) empty_lanes();
    if ((Simd::Mask(kinds.high_surrogate) & kLastUnit) != 0 && size - i > Simd::kUnits) {
      pairs += IsLowSurrogate(text[i + Simd::kUnits]);
    }
  }
  empty_lanes();
  while (i < size) i = CountCodePoint(text, i, size, space, counts);
  counts.three_byte -= 2 * pairs;
  counts.pairs += pairs;
  return counts;
}

std::size_t CountBytes(const unsigned char* bytes, std::size_t size, SpaceAs space) {
  std::size_t escaped = 0;
  std::size_t i = 0;
  for (; size - i >= Simd::kBytes; i += Simd::kBytes) {
    escaped += Simd::CountBits(Simd::EscapedBytes(Simd::LoadBytes(bytes + i), space));
  }
  for (; i < size; ++i) escaped += EscapedSize(EscapesFor(space)[bytes[i]]) == 3;
  return escaped;
}

char16_t* EncodeBytes(const unsigned char* bytes, std::size_t size, SpaceAs space, char16_t* out) {
  const ByteEscapes& escapes = EscapesFor(space);
  std::size_t i = 0;
  // A block with bytes to escape goes to EscapeIntoUnits with those after
  // it, as many as it takes at once; each byte gives at least one unit, so
  // the bytes after those make room for what it writes past its output.
  constexpr std::size_t kEscaped = Simd::kEscapedBytes;
  while (size - i >= std::max(kEscaped, Simd::kBytes) + Simd::kEscapeSlack) {
    const typename Simd::ByteVector block = Simd::LoadBytes(bytes + i);
    if (Simd::CopyableBytes(block) == Simd::kAllBytes) {
      Simd::StoreWidened(out, block);
      out += Simd::kBytes;
      i += Simd::kBytes;
    } else {
      out = Simd::EscapeIntoUnits(bytes + i, space, escapes, out);
      i += kEscaped;
    }
  }
  for (; i < size; ++i) out = EscapeByte(bytes[i], escapes, out);
  return out;
}

// Decodes the vector of units at text[i]: copied when there is nothing to
// decode, else a unit at a time. Returns where it stopped; at the bad "%"
// once decoder.Failed().
template <VectorUnit Vector>
std::size_t DecodeVector(const char16_t* text, std::size_t i, std::size_t size,
                         PercentDecoder& decoder) {
  const typename Vector::UnitVector units = Vector::Load(text + i);
  if (decoder.Idle() && Vector::PlainUnits(units) == Vector::kAllUnits) {
    Vector::Store(decoder.Out(), units);
    decoder.Out() += Vector::kUnits;
    return i + Vector::kUnits;
  }
  return decoder.DecodeRange(text, i, i + Vector::kUnits, size);
}

// Copies whole vectors from text[i] while there is nothing in them to
// decode, in a loop of its own; returns where it stopped.
template <VectorUnit Vector>
std::size_t CopyPlainUnits(const char16_t* text, std::size_t i, std::size_t size, char16_t*& out) {
  char16_t* copy = out;
  for (; size - i >= Vector::kUnits; i += Vector::kUnits, copy += Vector::kUnits) {
    const typename Vector::UnitVector units = Vector::Load(text + i);
    if (Vector::PlainUnits(units) != Vector::kAllUnits) break;
    Vector::Store(copy, units);
  }
  out = copy;
  return i;
}

// The bytes that blocks of escapes stand for, read as UTF-8 in vector
// registers while they are well formed. Bytes wait in a register until a
// read is worth it: those of a short block for the next block's, and a
// sequence that a block's end cuts for the rest of it; so where a block
// starts never waits on the UTF-8 before it.
template <Utf8BlockReader Vector>
class BlockUtf8 {
 public:
  bool Empty() const { return carried_ == 0; }

  // Takes a block's bytes after those carried; reads them once there are
  // enough.
  void Read(typename Vector::ByteBlock bytes, std::size_t size, PercentDecoder& decoder) {
    if (carried_ + size > Vector::kEscapeBlock) {
      ReadCarried(carried_bytes_, carried_, decoder);
      if (carried_ + size > Vector::kEscapeBlock) Flush(decoder);
    }
    const typename Vector::ByteBlock all = Vector::Append(carried_bytes_, carried_, bytes);
    const std::size_t length = carried_ + size;
    if (length <= kWorthReading) {
      carried_bytes_ = all;
      carried_ = length;
    } else {
      ReadCarried(all, length, decoder);
    }
  }

  // Hands what is carried to the decoder, before any unit reaches it.
  void Flush(PercentDecoder& decoder) {
    if (carried_ == 0) return;
    Spill(carried_bytes_);
    decoder.Utf8Bytes(spilled_, carried_);
    carried_ = 0;
  }

 private:
  // Half a block or less waits for more.
  static constexpr std::size_t kWorthReading = Vector::kEscapeBlock / 2;

  // Reads bytes[0, length): whole at once when well formed (after finishing
  // a byte at a time a sequence that units began), keeping back a sequence
  // cut by the end; else a byte at a time.
  void ReadCarried(typename Vector::ByteBlock all, std::size_t length, PercentDecoder& decoder) {
    carried_ = 0;
    if (!decoder.Idle()) {
      std::size_t k = 0;
      Spill(all);
      for (; k < length && !decoder.Idle(); ++k) decoder.Utf8Bytes(spilled_ + k, 1);
      all = Vector::BytesFrom(all, k);
      length -= k;
    }
    const Utf8Run run = Vector::ReadUtf8(all, length, decoder.Out());
    if (run.well_formed) {
      decoder.Out() += run.written;
      carried_bytes_ = Vector::BytesFrom(all, run.read);
      carried_ = length - run.read;
    } else {
      Spill(all);
      decoder.Utf8Bytes(spilled_, length);
    }
  }

  void Spill(typename Vector::ByteBlock bytes) { Vector::StoreBlock(spilled_, bytes); }

  // Neither is read before it is written: set up nothing, as short texts
  // pay for it.
  typename Vector::ByteBlock carried_bytes_;
  std::size_t carried_ = 0;
  unsigned char spilled_[Vector::kEscapeBlock];
};

// The same, taking blocks of ASCII whole where there are escapes: their
// bytes (a literal character, being ASCII, ends a sequence that escapes
// began just as it does one unit at a time), read as UTF-8 unless all are
// ASCII.
template <Utf8BlockReader Vector>
DecodeResult DecodeTextWith(const char16_t* text, std::size_t size, char16_t* out) {
  PercentDecoder decoder(out);
  BlockUtf8<Vector> utf8;
  bool after_escapes = false;
  std::size_t i = 0;
  while (size - i >= Vector::kUnits) {
    const bool idle = decoder.Idle() && utf8.Empty();
    // Right after a block with escapes, the next block is most likely one
    // too: go straight to it.
    if (idle && !after_escapes) {
      const std::size_t plain_end = CopyPlainUnits<Vector>(text, i, size, decoder.Out());
      if (plain_end != i) {
        i = plain_end;
        continue;
      }
    }
    typename Vector::ByteBlock bytes;
    const EscapeBlock block =
        size - i >= Vector::kEscapeBlock ? Vector::DecodeEscapes(text + i, bytes) : EscapeBlock{};
    after_escapes = block.written != block.read;
    if (block.read == 0) {
      utf8.Flush(decoder);
      i = DecodeVector<Vector>(text, i, size, decoder);
      if (decoder.Failed()) return {DecodeStatus::kBadEscape, i, 0};
      continue;
    }
    if (block.ascii && idle) {
      Vector::WidenBlock(bytes, block.written, decoder.Out());
      decoder.Out() += block.written;
    } else {
      utf8.Read(bytes, block.written, decoder);
    }
    i += block.read;
  }
  utf8.Flush(decoder);
  i = decoder.DecodeRange(text, i, size, size);
  if (decoder.Failed()) return {DecodeStatus::kBadEscape, i, 0};
  return {DecodeStatus::kDecoded, size, static_cast<std::size_t>(decoder.Finish() - out)};
}

char* EncodeToBytes(const unsigned char* bytes, std::size_t size, SpaceAs space, char* out) {
  const ByteEscapes8& escapes = Escapes8For(space);
  std::size_t i = 0;
  // Each byte gives at least one, so the bytes after a block make room for
  // what EscapeBytes reads past its block and writes past its output.
  while (size - i >= std::max(Simd::kBytes, Simd::kBytesEscaped) + Simd::kByteSlack) {
    const typename Simd::ByteVector block = Simd::LoadBytes(bytes + i);
    // A space written as "+" changes too, though it is not escaped.
    const std::uint32_t changed = ~Simd::CopyableBytes(block) & Simd::kAllBytes;
    if (changed == 0) {
      Simd::StoreBytes(out, block);
      // Long runs with nothing to escape go in the widest vectors there are.
      const std::size_t copied =
          Simd::kBytes + Simd::CopyUnreserved(bytes + i + Simd::kBytes, size - i - Simd::kBytes,
                                              out + Simd::kBytes);
      out += copied;
      i += copied;
    } else {
      out = Simd::EscapeBytes(bytes + i, block, changed, space, escapes, out);
      i += Simd::kBytesEscaped;
    }
  }
  for (; i < size; ++i) out = EscapeByte(bytes[i], escapes, out);
  return out;
}

template <VectorUnit Vector>
DecodeResult DecodeBytesWith(const unsigned char* bytes, std::size_t size, bool last,
                             unsigned char* out, const unsigned char* out_end) {
  unsigned char* const start = out;
  std::size_t i = 0;
  // A block is stored whole, then what its escapes make of it: while the
  // output has room for a block. The rest, whose decoding is shorter than a
  // block, a byte at a time.
  while (size - i >= Vector::kBytes && static_cast<std::size_t>(out_end - out) >= Vector::kBytes) {
    if constexpr (EscapeBlockDecoder<Vector>) {
      // As far as its blocks go, then a block the other way.
      Vector::DecodeEscapeRuns(bytes, size, i, out, out_end);
      if (size - i < Vector::kBytes || static_cast<std::size_t>(out_end - out) < Vector::kBytes) {
        break;
      }
    }
    const typename Vector::ByteVector block = Vector::LoadBytes(bytes + i);
    const std::uint32_t percents = Vector::PercentBytes(block);
    Vector::StoreBytes(reinterpret_cast<char*>(out), block);
    if (percents == 0) {
      out += Vector::kBytes;
      i += Vector::kBytes;
      continue;
    }
    const auto first = static_cast<std::size_t>(std::countr_zero(percents));
    out += first;
    i += first;
    // The escapes one after another, then back to blocks.
    do {
      const int value = UnescapeByte(bytes, i, size);
      if (value < 0) return DecodeBytesFrom(bytes, i, size, last, out, start);
      *out++ = static_cast<unsigned char>(value);
      i += 3;
    } while (i < size && bytes[i] == '%');
  }
  return DecodeBytesFrom(bytes, i, size, last, out, start);
}

std::size_t CountAsciiEscapes(const unsigned char* bytes, std::size_t size) {
  std::size_t escapes = 0;
  std::size_t i = 0;
  // Each block's "%", and the two bytes after each, in blocks loaded one
  // and two bytes on.
  while (size - i >= Simd::kBytes + 2) {
    const std::uint32_t percents = Simd::PercentBytes(Simd::LoadBytes(bytes + i));
    if (percents == 0) {
      // On to the next "%", by the library's search, which outruns a
      // block at a time through long stretches without one.
      const void* percent = std::memchr(bytes + i, '%', size - i);
      i = percent == nullptr
              ? size
              : static_cast<std::size_t>(static_cast<const unsigned char*>(percent) - bytes);
      continue;
    }
    const std::uint32_t not_ascii =
        percents & ~(Simd::OctalDigitBytes(Simd::LoadBytes(bytes + i + 1)) &
                     Simd::HexDigitBytes(Simd::LoadBytes(bytes + i + 2)));
    if (not_ascii != 0) return kNotAsciiEscapes;
    escapes += Simd::CountBits(percents);
    i += Simd::kBytes;
  }
  return CountAsciiEscapesFrom(bytes, i, size, escapes);
}

// Blocks of well-formed UTF-8 read in registers where the vector unit can,
// the rest as the scalar kernel reads it: a block it cannot read starts a
// stretch read so, the longer the more such blocks come in a row.
template <VectorUnit Vector>
char16_t* Utf8ToUtf16With(const unsigned char* bytes, std::size_t size, char16_t* out) {
  Utf8Reader reader(out);
  std::size_t i = 0;
  if constexpr (requires { Vector::ReadUtf8Runs(bytes, size, i, reader.Out()); }) {
    constexpr std::size_t kShortestStretch = 64;
    std::size_t misses = 0;
    while (Vector::ReadUtf8Runs(bytes, size, i, reader.Out())) {
      const std::size_t stretch = kShortestStretch << std::min<std::size_t>(misses++, 6);
      const std::size_t end = i + std::min(stretch, size - i);
      reader.BytesFrom(bytes, i, end);
      for (i = end; i < size && !reader.Idle(); ++i) reader.Bytes(bytes + i, 1);
    }
  }
  reader.BytesFrom(bytes, i, size);
  return reader.Finish();
}

// Whether text[0, size) is all ASCII, narrowed into out as it goes.
template <VectorUnit Vector>
bool NarrowAscii(const char16_t* text, std::size_t size, unsigned char* out) {
  std::size_t i = 0;
  for (; size - i >= Vector::kUnits; i += Vector::kUnits) {
    const typename Vector::UnitVector units = Vector::Load(text + i);
    if (Vector::Ascii(units) != Vector::kAllUnits) return false;
    Vector::StoreNarrowed(out + i, units);
  }
  for (; i < size; ++i) {
    if (text[i] >= 0x80) return false;
    out[i] = static_cast<unsigned char>(text[i]);
  }
  return true;
}

// A place at or before end, down to earliest, where the text may be cut
// without changing its decoding: outside every escape, before a character
// (which ends any sequence the escapes before it began; not the low half of
// a pair) or before the escape of a byte that continues no sequence. 0 when
// there is none. Reads text[earliest - 2, end + 2).
inline std::size_t CleanCut(const char16_t* text, std::size_t end, std::size_t earliest) {
  for (std::size_t at = end; at > earliest; --at) {
    if (text[at - 1] == u'%' || text[at - 2] == u'%') continue;
    const char16_t unit = text[at];
    if (unit != u'%') {
      if (!IsLowSurrogate(unit)) return at;
      continue;
    }
    const char16_t high = text[at + 1];
    const int value = high < 0x80 ? kHexValue[high] : -1;
    if (value < 0x8 || value >= 0xC) return at;  // not 80 to BF, or no escape at all
  }
  return 0;
}

// For a vector unit that decodes bytes in blocks: vectors with nothing to
// decode copied, the rest in chunks that stay in cache, each ending where
// the text cuts cleanly; a chunk all ASCII (as an encoding is) narrowed to
// bytes, its escapes decoded as bytes and those read as UTF-8, in blocks;
// another a unit at a time.
template <EscapeBlockDecoder Vector>
requires(!Utf8BlockReader<Vector>) DecodeResult
    DecodeTextWith(const char16_t* text, std::size_t size, char16_t* out) {
  constexpr std::size_t kChunk = 4096;
  constexpr std::size_t kSearched = 64;  // units before a chunk's end where it may cut
  unsigned char narrowed[kChunk];
  unsigned char bytes[kChunk];
  char16_t* const start = out;
  for (std::size_t i = 0; i < size;) {
    // Text with nothing to decode goes through in vectors, as it is.
    i = CopyPlainUnits<Vector>(text, i, size, out);
    if (i == size) break;
    std::size_t end = size;
    if (size - i > kChunk) {
      end = CleanCut(text, i + kChunk - 2, i + kChunk - kSearched);
      if (end == 0) end = size;  // no place to cut: the rest a unit at a time
    }
    const std::size_t length = end - i;
    if (length <= kChunk && NarrowAscii<Vector>(text + i, length, narrowed)) {
      const DecodeResult decoded =
          DecodeBytesWith<Vector>(narrowed, length, true, bytes, bytes + length);
      if (decoded.status != DecodeStatus::kDecoded) {
        return {DecodeStatus::kBadEscape, i + decoded.read, 0};
      }
      out = Utf8ToUtf16With<Vector>(bytes, decoded.written, out);
    } else {
      PercentDecoder decoder(out);
      const std::size_t stopped = decoder.DecodeRange(text, i, end, size);
      if (decoder.Failed()) return {DecodeStatus::kBadEscape, stopped, 0};
      out = decoder.Finish();
    }
    i = end;
  }
  return {DecodeStatus::kDecoded, size, static_cast<std::size_t>(out - start)};
}

// The kernel's own: with the block steps the vector unit has.
DecodeResult DecodeText(const char16_t* text, std::size_t size, char16_t* out) {
  return DecodeTextWith<Simd>(text, size, out);
}

DecodeResult DecodeBytes(const unsigned char* bytes, std::size_t size, bool last,
                         unsigned char* out, const unsigned char* out_end) {
  return DecodeBytesWith<Simd>(bytes, size, last, out, out_end);
}

char16_t* Utf8ToUtf16(const unsigned char* bytes, std::size_t size, char16_t* out) {
  return Utf8ToUtf16With<Simd>(bytes, size, out);
}

// The vector unit's wider blocks first where it has them, up to a block
// whose end cuts a pair, whose code points then go one at a time; then
// vectors.
template <VectorUnit Vector>
char* Utf16ToUtf8With(const char16_t* text, std::size_t size, char* out) {
  std::size_t i = 0;
  // A vector's code points one at a time, a pair its end cuts taken whole.
  const auto one_at_a_time = [&] {
    std::size_t length = 0;
    i = WriteUtf8(text, i, i + Vector::kUnits, size, reinterpret_cast<std::uint8_t*>(out), length);
    out += length;
  };
  if constexpr (requires { Vector::WriteUtf8Runs(text, size, i, out); }) {
    while (Vector::WriteUtf8Runs(text, size, i, out)) one_at_a_time();
  }
  // Every unit gives at least one byte, so the units after a vector make
  // room for what Utf8Units writes past its bytes.
  while (size - i >= Vector::kUnits + Vector::kUtf8Slack) {
    const typename Vector::UnitVector units = Vector::Load(text + i);
    if (Vector::Ascii(units) == Vector::kAllUnits) {
      Vector::StoreNarrowed(reinterpret_cast<unsigned char*>(out), units);
      out += Vector::kUnits;
      i += Vector::kUnits;
    } else if (char* written = Vector::Utf8Units(units, out)) {
      out = written;
      i += Vector::kUnits;
    } else {
      one_at_a_time();
    }
  }
  std::size_t length = 0;
  WriteUtf8(text, i, size, size, reinterpret_cast<std::uint8_t*>(out), length);
  return out + length;
}

char* Utf16ToUtf8(const char16_t* text, std::size_t size, char* out) {
  return Utf16ToUtf8With<Simd>(text, size, out);
}

char16_t* EncodeText(const char16_t* text, std::size_t size, SpaceAs space, char16_t* out) {
  // A block at a time: made UTF-8 in memory that stays in cache, whose
  // bytes are then escaped, never cutting a pair.
  constexpr std::size_t kBlock = 1024;
  char utf8[3 * kBlock];
  for (std::size_t from = 0; from < size;) {
    std::size_t end = std::min(from + kBlock, size);
    if (end < size && IsHighSurrogate(text[end - 1])) --end;
    const char* utf8_end = Utf16ToUtf8(text + from, end - from, utf8);
    out = EncodeBytes(reinterpret_cast<const unsigned char*>(utf8),
                      static_cast<std::size_t>(utf8_end - utf8), space, out);
    from = end;
  }
  return out;
}

void Widen(const unsigned char* latin1, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (; size - i >= Simd::kBytes; i += Simd::kBytes) {
    Simd::StoreWidened(out + i, Simd::LoadBytes(latin1 + i));
  }
  for (; i < size; ++i) out[i] = latin1[i];
}

std::size_t Narrow(const char16_t* text, std::size_t size, unsigned char* out) {
  std::size_t i = 0;
  for (; size - i >= Simd::kUnits; i += Simd::kUnits) {
    const typename Simd::UnitVector units = Simd::Load(text + i);
    if (Simd::Latin1(units) != Simd::kAllUnits) break;
    Simd::StoreNarrowed(out + i, units);
  }
  for (; i < size && text[i] < 0x100; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return i;
}

constexpr Kernel MakeKernel(const char* name) {
  return {name,        CountText,     EncodeText,  CountBytes,        EncodeBytes,
          DecodeText,  EncodeToBytes, DecodeBytes, CountAsciiEscapes, Utf8ToUtf16,
          Utf16ToUtf8, Widen,         Narrow};
}
