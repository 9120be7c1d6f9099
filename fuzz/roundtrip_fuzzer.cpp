// Decoding an encoding gives back the text (a lone surrogate as U+FFFD), and
// decoding an encoding of bytes gives those bytes read as UTF-8.
#include <cstdio>
#include <cstdlib>

#include "FuzzText.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"

namespace {

std::u16string WithLoneSurrogatesReplaced(std::u16string_view text) {
  std::u16string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    const char16_t unit = result[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < result.size() && result[i + 1] >= 0xDC00 && result[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      result[i] = 0xFFFD;
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  const std::u16string text = FuzzText(data, size);
  const std::u16string expected = WithLoneSurrogatesReplaced(text);
  FUZZ_CHECK(URIDecode(URIEncode(text)) == expected);
  FUZZ_CHECK(Utf8ToUtf16(Utf16ToUtf8(text)) == expected);

  const std::string_view bytes = FuzzBytes(data, size);
  const std::u16string lenient = Utf8ToUtf16(bytes);
  FUZZ_CHECK(URIDecode(URIEncodeUTF8(bytes)) == lenient);
  // Reading UTF-8 leniently and writing it back is stable after one round.
  FUZZ_CHECK(Utf8ToUtf16(Utf16ToUtf8(lenient)) == lenient);
  return 0;
}
