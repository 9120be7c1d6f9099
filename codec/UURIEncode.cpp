#include "codec/UURIEncode.h"

#include "codec/Length.h"
#include "codec/kernels/Kernels.h"

namespace corvuna {
namespace {

// What a std::u16string can hold.
const std::size_t kMaxUnits = std::u16string().max_size();

std::size_t EncodedLength(std::u16string_view text, bool form) {
  const kernels::TextCounts counts = kernels::Active().count_text(text.data(), text.size(), form);
  std::size_t length = CheckedLength(text.size(), counts.ascii_escapes, 2, kMaxUnits);
  length = CheckedLength(length, counts.two_byte, 5, kMaxUnits);
  length = CheckedLength(length, counts.three_byte, 8, kMaxUnits);
  return CheckedLength(length, counts.pairs, 10, kMaxUnits);
}

std::u16string Encode(std::u16string_view text, bool form) {
  std::u16string encoded(EncodedLength(text, form), u'\0');
  kernels::Active().encode_text(text.data(), text.size(), form, encoded.data());
  return encoded;
}

std::u16string EncodeBytes(std::string_view bytes, bool form) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const kernels::Kernel& kernel = kernels::Active();
  const std::size_t escaped = kernel.count_bytes(data, bytes.size(), form);
  std::u16string encoded(CheckedLength(bytes.size(), escaped, 2, kMaxUnits), u'\0');
  kernel.encode_bytes(data, bytes.size(), form, encoded.data());
  return encoded;
}

}  // namespace

std::u16string URIEncode(std::u16string_view text) { return Encode(text, false); }

std::u16string FormEncode(std::u16string_view text) { return Encode(text, true); }

std::u16string URIEncodeUTF8(std::string_view bytes) { return EncodeBytes(bytes, false); }

std::u16string FormEncodeUTF8(std::string_view bytes) { return EncodeBytes(bytes, true); }

std::size_t URIEncodedLength(std::u16string_view text) { return EncodedLength(text, false); }

std::size_t FormEncodedLength(std::u16string_view text) { return EncodedLength(text, true); }

void URIEncodeInto(std::u16string_view text, char16_t* out) {
  kernels::Active().encode_text(text.data(), text.size(), false, out);
}

void FormEncodeInto(std::u16string_view text, char16_t* out) {
  kernels::Active().encode_text(text.data(), text.size(), true, out);
}

std::u16string URIDecode(std::u16string_view text) {
  // Decoding never lengthens a text: each unit gives at most one, each
  // escape of three at most one (a four-byte sequence, twelve units, two).
  std::u16string decoded(text.size(), u'\0');
  decoded.resize(URIDecodeInto(text, decoded.data()));
  // Escapes shrink the text to a third; give back what went unused.
  if (decoded.size() < decoded.capacity() / 4 * 3) decoded.shrink_to_fit();
  return decoded;
}

std::size_t URIDecodeInto(std::u16string_view text, char16_t* out) {
  return static_cast<std::size_t>(kernels::Active().decode_text(text.data(), text.size(), out) -
                                  out);
}

std::size_t CountPercentSigns(std::string_view bytes) {
  std::size_t count = 0;
  for (const char c : bytes) count += c == '%';
  return count;
}

}  // namespace corvuna
