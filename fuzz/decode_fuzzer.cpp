// Decoding any text gives well-formed text no longer than the input, or a
// bad escape exactly at the first "%" that is not followed by two hex digits.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "FuzzText.h"
#include "codec/kernels/Kernels.h"

namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

std::optional<std::size_t> FirstMalformedEscape(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return i;
    i += 2;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  using kernels::DecodeStatus;
  const std::u16string text = FuzzText(data, size);
  const std::optional<std::size_t> malformed = FirstMalformedEscape(text);
  std::u16string decoded(text.size(), u'\0');
  const kernels::DecodeResult result =
      kernels::Active().decode_text(text.data(), text.size(), decoded.data());
  if (malformed) {
    FUZZ_CHECK(result.status == DecodeStatus::kBadEscape);
    FUZZ_CHECK(result.read == *malformed);
  } else {
    FUZZ_CHECK(result.status == DecodeStatus::kDecoded);
    FUZZ_CHECK(result.written <= text.size());
    decoded.resize(result.written);
    FUZZ_CHECK(IsWellFormedUtf16(decoded));
  }
  return 0;
}
