// Decoding any text gives well-formed text, or the decode error exactly when
// a "%" is not followed by two hex digits.
#include <cstdio>
#include <cstdlib>

#include "FuzzText.h"
#include "codec/Exception.h"
#include "codec/UURIEncode.h"

namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool HasMalformedEscape(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return true;
    i += 2;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  const std::u16string text = FuzzText(data, size);
  const bool malformed = HasMalformedEscape(text);
  try {
    const std::u16string decoded = URIDecode(text);
    FUZZ_CHECK(!malformed);
    FUZZ_CHECK(IsWellFormedUtf16(decoded));
    FUZZ_CHECK(decoded.size() <= text.size());
  } catch (const EConvertError& error) {
    FUZZ_CHECK(malformed);
    FUZZ_CHECK(std::string_view(error.what()) == kInvalidEscapeMessage);
  }
  return 0;
}
