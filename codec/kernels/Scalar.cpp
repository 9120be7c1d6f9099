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
  // Every unit gives at least one, so with four units to go there is room
  // for a wide step's four.
  while (size - i >= 4) {
    if (text[i] < 0x80) {
      out = PutByteWide(static_cast<std::uint8_t>(text[i]), steps, out);
      ++i;
    } else {
      i = EncodeCodePoint(text, i, size, steps, out);
    }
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
  for (std::size_t i = 0; i < size;) {
    i = text[i] == u'%' ? sink.Escape(text, i, size) : sink.Literal(text, i, size);
  }
  return sink.Finish();
}

}  // namespace

const Kernel kScalar = {"scalar", CountText, EncodeText, CountBytes, EncodeBytes, DecodeText};

}  // namespace corvuna::kernels
