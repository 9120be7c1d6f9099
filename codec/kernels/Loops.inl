// The kernels' loops, written once over a Simd description of the vector
// unit. Included inside each kernel's own namespace, so that every kernel
// gets its own copy, compiled for its own instruction set.
//
// Simd gives, for UTF-16: kUnits, the code units in a vector, and Units, a
// vector of them; Load and Store; masks with two bits a unit (so a unit's
// index is a bit index over two), kAllUnits when every unit is marked:
// Unreserved, Ascii, PlainUnits (neither "%" nor a surrogate), and Classify,
// the kinds that counting needs; EncodeAscii, which encodes a vector of ASCII
// units and may write kAsciiSlack units past their encoding. For bytes: kBytes, Bytes, LoadBytes,
// StoreWidened (bytes to units), and masks with a bit a byte: CopyableBytes,
// EscapedBytes.

// The units a mask marks (two bits a unit).
inline std::size_t UnitsIn(std::uint32_t mask) {
  return static_cast<std::size_t>(std::popcount(mask)) / 2;
}

// Counts the code points of text[i, end) one by one; returns where it stopped.
inline std::size_t CountRange(const char16_t* text, std::size_t i, std::size_t end,
                              std::size_t size, bool form, TextCounts& counts) {
  while (i < end) i = CountCodePoint(text, i, size, form, counts);
  return i;
}

TextCounts CountText(const char16_t* text, std::size_t size, bool form) {
  TextCounts counts;
  std::size_t i = 0;
  while (size - i >= Simd::kUnits) {
    const Simd::Units units = Simd::Load(text + i);
    if (Simd::Unreserved(units) == Simd::kAllUnits) {
      i += Simd::kUnits;
      continue;
    }
    const auto masks = Simd::Classify(units, form);
    if (masks.surrogate == 0) {
      counts.ascii_escapes += UnitsIn(masks.ascii_escape);
      counts.two_byte += UnitsIn(masks.two_byte);
      counts.three_byte += UnitsIn(masks.three_byte);
      i += Simd::kUnits;
    } else {
      i = CountRange(text, i, i + Simd::kUnits, size, form, counts);
    }
  }
  CountRange(text, i, size, size, form, counts);
  return counts;
}

char16_t* EncodeText(const char16_t* text, std::size_t size, bool form, char16_t* out) {
  const EncodeSteps& steps = StepsFor(form);
  std::size_t i = 0;
  // Every unit gives at least one, so the output has room for a whole
  // vector, and three more units beyond a block's end for the wide steps.
  while (size - i >= Simd::kUnits + 3) {
    const Simd::Units units = Simd::Load(text + i);
    const std::uint32_t copy = Simd::Unreserved(units);
    if (copy == Simd::kAllUnits) {
      Simd::Store(out, units);
      out += Simd::kUnits;
      i += Simd::kUnits;
    } else if (Simd::Ascii(units) == Simd::kAllUnits &&
               size - i >= Simd::kUnits + Simd::kAsciiSlack) {
      // What EncodeAscii writes past its output, the text after the block makes room for.
      out = Simd::EncodeAscii(units, form, steps, out);
      i += Simd::kUnits;
    } else if (Simd::Ascii(units) == Simd::kAllUnits) {
      for (std::size_t k = 0; k < Simd::kUnits; ++k) {
        out = PutByteWide(static_cast<std::uint8_t>(text[i + k]), steps, out);
      }
      i += Simd::kUnits;
    } else {
      // The run that needs no escape, copied,
      const auto run = static_cast<std::size_t>(std::countr_one(copy)) / 2;
      Simd::Store(out, units);
      out += run;
      const std::size_t end = i + Simd::kUnits;
      i += run;
      // then the rest of the block as UTF-8 and a table step a byte: three
      // units of text are left after it, so the wide steps have room.
      std::uint8_t bytes[3 * Simd::kUnits + 1];
      std::size_t length = 0;
      i = ToUtf8(text, i, end, size, bytes, length);
      for (std::size_t k = 0; k < length; ++k) out = PutByteWide(bytes[k], steps, out);
    }
  }
  while (i < size) i = EncodeCodePoint(text, i, size, steps, out);
  return out;
}

std::size_t CountBytes(const unsigned char* bytes, std::size_t size, bool form) {
  std::size_t escaped = 0;
  std::size_t i = 0;
  for (; size - i >= Simd::kBytes; i += Simd::kBytes) {
    escaped += static_cast<std::size_t>(
        std::popcount(Simd::EscapedBytes(Simd::LoadBytes(bytes + i), form)));
  }
  for (; i < size; ++i) escaped += (StepsFor(form)[bytes[i]] >> 48) == 3;
  return escaped;
}

char16_t* EncodeBytes(const unsigned char* bytes, std::size_t size, bool form, char16_t* out) {
  const EncodeSteps& steps = StepsFor(form);
  std::size_t i = 0;
  while (size - i >= Simd::kBytes + 3) {
    const Simd::Bytes block = Simd::LoadBytes(bytes + i);
    if (Simd::CopyableBytes(block) == Simd::kAllBytes) {
      Simd::StoreWidened(out, block);
      out += Simd::kBytes;
    } else {
      for (std::size_t k = 0; k < Simd::kBytes; ++k) out = PutByteWide(bytes[i + k], steps, out);
    }
    i += Simd::kBytes;
  }
  for (; i < size; ++i) out = PutByte(bytes[i], steps, out);
  return out;
}

char16_t* DecodeText(const char16_t* text, std::size_t size, char16_t* out) {
  DecodeSink sink(out);
  std::size_t i = 0;
  // The output is never longer than the input, so a vector always fits.
  while (size - i >= Simd::kUnits) {
    const Simd::Units units = Simd::Load(text + i);
    if (sink.Idle() && Simd::PlainUnits(units) == Simd::kAllUnits) {
      Simd::Store(sink.Out(), units);
      sink.Out() += Simd::kUnits;
      i += Simd::kUnits;
    } else {
      i = sink.Units(text, i, i + Simd::kUnits, size);
    }
  }
  sink.Units(text, i, size, size);
  return sink.Finish();
}

constexpr Kernel MakeKernel(const char* name) {
  return {name, CountText, EncodeText, CountBytes, EncodeBytes, DecodeText};
}
