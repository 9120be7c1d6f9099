// Encoding any text or bytes writes only unreserved characters, "%", upper-case
// hex digits and, in the form variant, "+"; the length is exactly one
// character for each unreserved byte and three for each other one; and the
// form variant is the plain one with "%20" written "+"; and text after a
// long stretch with nothing to escape encodes as it does on its own.
#include <cstdio>
#include <cstdlib>

#include "FuzzText.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool IsUpperHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

void CheckEncoding(std::string_view bytes, std::u16string_view encoded, bool form) {
  std::size_t expected_length = 0;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    expected_length += IsUnreserved(b) || (form && b == ' ') ? 1 : 3;
  }
  FUZZ_CHECK(encoded.size() == expected_length);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char16_t c = encoded[i];
    if (c == u'%') {
      FUZZ_CHECK(i + 2 < encoded.size() && IsUpperHex(encoded[i + 1]) &&
                 IsUpperHex(encoded[i + 2]));
      i += 2;
    } else {
      FUZZ_CHECK((c < 0x80 && IsUnreserved(static_cast<unsigned char>(c))) || (form && c == u'+'));
    }
  }
}

std::u16string PlusForEscapedSpace(std::u16string_view encoded) {
  std::u16string result;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded.substr(i, 3) == u"%20") {
      result += u'+';
      i += 2;
    } else {
      result += encoded[i];
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  const std::string_view bytes = FuzzBytes(data, size);
  const std::u16string plain_bytes = URIEncodeUTF8(bytes);
  CheckEncoding(bytes, plain_bytes, false);
  CheckEncoding(bytes, FormEncodeUTF8(bytes), true);
  FUZZ_CHECK(FormEncodeUTF8(bytes) == PlusForEscapedSpace(plain_bytes));

  const std::u16string text = FuzzText(data, size);
  const std::string utf8 = Utf16ToUtf8(text);
  const std::u16string plain = URIEncode(text);
  CheckEncoding(utf8, plain, false);
  CheckEncoding(utf8, FormEncode(text), true);
  FUZZ_CHECK(FormEncode(text) == PlusForEscapedSpace(plain));

  // After a stretch with nothing to escape, longer than the blocks that
  // such text is copied in, the text encodes as it does on its own; the
  // stretch's length moves the blocks' edge through the text.
  const std::u16string clean(4090 + (size == 0 ? 0 : data[0] % 12), u'a');
  FUZZ_CHECK(URIEncode(clean + text) == clean + plain);
  FUZZ_CHECK(FormEncode(clean + text) == clean + FormEncode(text));
  return 0;
}
