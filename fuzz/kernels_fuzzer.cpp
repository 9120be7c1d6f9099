// Every kernel the processor runs gives exactly what the scalar kernel gives:
// the same counts, encodings and decodings, of text and of bytes, a bad
// escape at the same place, the same UTF-8 read and written, the same
// widening and narrowing; each written into output of exactly its length
// (KernelRuns.h), so that a store past the end stops the fuzzer.
#include <cstdio>
#include <cstdlib>

#include "FuzzText.h"
#include "KernelRuns.h"
#include "codec/kernels/Kernels.h"

namespace {

using namespace corvuna::kernels;
using corvuna::SpaceAs;

struct Results {
  std::u16string uri, form, uri_bytes, form_bytes;
  std::size_t uri_escapes, form_escapes;
  TextCounts uri_counts, form_counts;
  Decoding<std::u16string> decoded;
  Decoding<std::u16string> widened;  // the bytes as units: the paths for blocks of ASCII
  std::string uri_to_bytes, form_to_bytes;
  Decoding<std::string> last_bytes, more_bytes;
  std::size_t ascii_escapes;
  std::u16string utf8_read;
  std::string utf8_written;
  std::u16string widened_bytes;
  std::string narrowed;  // the text's units up to the first above U+00FF

  bool operator==(const Results&) const = default;
};

Results Run(const Kernel& kernel, std::u16string_view text, std::string_view bytes) {
  const std::u16string widened(BytesOf(bytes), BytesOf(bytes) + bytes.size());
  return {EncodeText(kernel, text, SpaceAs::kEscape),
          EncodeText(kernel, text, SpaceAs::kPlus),
          EncodeBytes(kernel, bytes, SpaceAs::kEscape),
          EncodeBytes(kernel, bytes, SpaceAs::kPlus),
          kernel.count_bytes(BytesOf(bytes), bytes.size(), SpaceAs::kEscape),
          kernel.count_bytes(BytesOf(bytes), bytes.size(), SpaceAs::kPlus),
          kernel.count_text(text.data(), text.size(), SpaceAs::kEscape),
          kernel.count_text(text.data(), text.size(), SpaceAs::kPlus),
          DecodeText(kernel, text),
          DecodeText(kernel, widened),
          EncodeToBytes(kernel, bytes, SpaceAs::kEscape),
          EncodeToBytes(kernel, bytes, SpaceAs::kPlus),
          DecodeBytes(kernel, bytes, true),
          DecodeBytes(kernel, bytes, false),
          kernel.count_ascii_escapes(BytesOf(bytes), bytes.size()),
          Utf8ToUtf16(kernel, bytes),
          Utf16ToUtf8(kernel, text),
          Widen(kernel, bytes),
          Narrow(kernel, text)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  const std::u16string text = FuzzText(data, size);
  const std::string_view bytes = FuzzBytes(data, size);
  const Results expected = Run(kScalar, text, bytes);
  for (const Kernel* kernel : Supported()) {
    FUZZ_CHECK(Run(*kernel, text, bytes) == expected);
  }
  return 0;
}
