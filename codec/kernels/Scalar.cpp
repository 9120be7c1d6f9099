// The portable kernel: one table step per byte, no vector instructions.
#include "codec/kernels/Steps.h"

namespace corvuna::kernels {
namespace {

TextCounts CountText(const char16_t* text, std::size_t size, bool form) {
  TextCounts counts;
  for (std::size_t i = 0; i < size;) i = CountCodePoint(text, i, size, form, counts);
  return counts;
}

char16_t* EncodeText(const char16_t* text, std::size_t size, bool form, char16_t* out) {
  const EncodeSteps& steps = StepsFor(form);
  std::size_t i = 0;
  // Blocks of the text as UTF-8, then a table step a byte. Every unit gives
  // at least one, so with three units left after a block there is room for
  // the wide steps.
  constexpr std::size_t kBlock = 16;
  while (size - i >= kBlock + 4) {
    std::uint8_t bytes[3 * kBlock + 1];
    std::size_t length = 0;
    i = ToUtf8(text, i, i + kBlock, size, bytes, length);
    for (std::size_t k = 0; k < length; ++k) out = PutByteWide(bytes[k], steps, out);
  }
  while (i < size) i = EncodeCodePoint(text, i, size, steps, out);
  return out;
}

std::size_t CountBytes(const unsigned char* bytes, std::size_t size, bool form) {
  const EncodeSteps& steps = StepsFor(form);
  std::size_t escaped = 0;
  for (std::size_t i = 0; i < size; ++i) escaped += (steps[bytes[i]] >> 48) == 3;
  return escaped;
}

char16_t* EncodeBytes(const unsigned char* bytes, std::size_t size, bool form, char16_t* out) {
  const EncodeSteps& steps = StepsFor(form);
  std::size_t i = 0;
  for (; size - i >= 4; ++i) out = PutByteWide(bytes[i], steps, out);
  for (; i < size; ++i) out = PutByte(bytes[i], steps, out);
  return out;
}

char16_t* DecodeText(const char16_t* text, std::size_t size, char16_t* out) {
  DecodeSink sink(out);
  sink.Units(text, 0, size, size);
  return sink.Finish();
}

}  // namespace

const Kernel kScalar = {"scalar", CountText, EncodeText, CountBytes, EncodeBytes, DecodeText};

}  // namespace corvuna::kernels
