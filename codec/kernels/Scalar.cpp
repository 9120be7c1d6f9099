// The portable kernel: a table lookup per byte, no vector instructions.
#include "codec/kernels/Escapes.h"

namespace corvuna::kernels {
namespace {

TextCounts CountText(const char16_t* text, std::size_t size, SpaceAs space) {
  TextCounts counts;
  for (std::size_t i = 0; i < size;) i = CountCodePoint(text, i, size, space, counts);
  return counts;
}

char16_t* EncodeText(const char16_t* text, std::size_t size, SpaceAs space, char16_t* out) {
  const ByteEscapes& escapes = EscapesFor(space);
  std::size_t i = 0;
  // Blocks of the text as UTF-8, then a table lookup a byte. Every unit gives
  // at least one, so with three units left after a block there is room for
  // the wide steps.
  constexpr std::size_t kBlock = 16;
  while (size - i >= kBlock + 4) {
    std::uint8_t bytes[3 * kBlock + 1];
    std::size_t length = 0;
    i = WriteUtf8(text, i, i + kBlock, size, bytes, length);
    for (std::size_t k = 0; k < length; ++k) out = EscapeByteWide(bytes[k], escapes, out);
  }
  while (i < size) i = EscapeCodePoint(text, i, size, escapes, out);
  return out;
}

std::size_t CountBytes(const unsigned char* bytes, std::size_t size, SpaceAs space) {
  const ByteEscapes& escapes = EscapesFor(space);
  std::size_t escaped = 0;
  for (std::size_t i = 0; i < size; ++i) escaped += EscapedSize(escapes[bytes[i]]) == 3;
  return escaped;
}

// Each byte's escape or itself, as UTF-16 or as bytes by the table given.
template <typename Unit, typename Escapes>
Unit* EscapeBytes(const unsigned char* bytes, std::size_t size, const Escapes& escapes, Unit* out) {
  std::size_t i = 0;
  for (; size - i >= 4; ++i) out = EscapeByteWide(bytes[i], escapes, out);
  for (; i < size; ++i) out = EscapeByte(bytes[i], escapes, out);
  return out;
}

char16_t* EncodeBytes(const unsigned char* bytes, std::size_t size, SpaceAs space, char16_t* out) {
  return EscapeBytes(bytes, size, EscapesFor(space), out);
}

DecodeResult DecodeText(const char16_t* text, std::size_t size, char16_t* out) {
  PercentDecoder decoder(out);
  const std::size_t stopped = decoder.DecodeRange(text, 0, size, size);
  if (decoder.Failed()) return {DecodeStatus::kBadEscape, stopped, 0};
  return {DecodeStatus::kDecoded, size, static_cast<std::size_t>(decoder.Finish() - out)};
}

char* EncodeToBytes(const unsigned char* bytes, std::size_t size, SpaceAs space, char* out) {
  return EscapeBytes(bytes, size, Escapes8For(space), out);
}

// Writes exactly the decoding, so needs no end.
DecodeResult DecodeBytes(const unsigned char* bytes, std::size_t size, bool last,
                         unsigned char* out, const unsigned char*) {
  return DecodeBytesFrom(bytes, 0, size, last, out, out);
}

std::size_t CountAsciiEscapes(const unsigned char* bytes, std::size_t size) {
  return CountAsciiEscapesFrom(bytes, 0, size, 0);
}

char16_t* Utf8ToUtf16(const unsigned char* bytes, std::size_t size, char16_t* out) {
  Utf8Reader reader(out);
  reader.BytesFrom(bytes, 0, size);
  return reader.Finish();
}

char* Utf16ToUtf8(const char16_t* text, std::size_t size, char* out) {
  std::size_t length = 0;
  WriteUtf8(text, 0, size, size, reinterpret_cast<std::uint8_t*>(out), length);
  return out + length;
}

void Widen(const unsigned char* latin1, std::size_t size, char16_t* out) {
  for (std::size_t i = 0; i < size; ++i) out[i] = latin1[i];
}

std::size_t Narrow(const char16_t* text, std::size_t size, unsigned char* out) {
  std::size_t i = 0;
  for (; i < size && text[i] < 0x100; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return i;
}

}  // namespace

const Kernel kScalar = {"scalar",    CountText,     EncodeText,  CountBytes,        EncodeBytes,
                        DecodeText,  EncodeToBytes, DecodeBytes, CountAsciiEscapes, Utf8ToUtf16,
                        Utf16ToUtf8, Widen,         Narrow};

}  // namespace corvuna::kernels
