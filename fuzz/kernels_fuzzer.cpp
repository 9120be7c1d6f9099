// Every kernel the processor runs gives exactly what the scalar kernel gives:
// the same counts, encodings and decodings, and a bad escape at the same place.
#include <cstdio>
#include <cstdlib>

#include "FuzzText.h"
#include "codec/kernels/Kernels.h"

namespace {

using corvuna::kernels::DecodeResult;
using corvuna::kernels::DecodeStatus;
using corvuna::kernels::Kernel;
using corvuna::kernels::SpaceAs;
using corvuna::kernels::TextCounts;

struct Results {
  std::u16string uri, form, uri_bytes, form_bytes;
  std::size_t uri_escapes, form_escapes;
  DecodeStatus decode_status;
  std::size_t decode_read;
  std::u16string decoded;

  bool operator==(const Results&) const = default;
};

std::u16string EncodeText(const Kernel& kernel, std::u16string_view text, SpaceAs space) {
  std::u16string out(text.size() * 12, u'\0');
  out.resize(static_cast<std::size_t>(
      kernel.encode_text(text.data(), text.size(), space, out.data()) - out.data()));
  const TextCounts counts = kernel.count_text(text.data(), text.size(), space);
  FUZZ_CHECK(out.size() == text.size() + TextCounts::kAsciiEscapeWeight * counts.ascii_escapes +
                               TextCounts::kTwoByteWeight * counts.two_byte +
                               TextCounts::kThreeByteWeight * counts.three_byte +
                               TextCounts::kPairWeight * counts.pairs);
  return out;
}

std::u16string EncodeBytes(const Kernel& kernel, std::string_view bytes, SpaceAs space) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string out(bytes.size() * 3, u'\0');
  out.resize(static_cast<std::size_t>(kernel.encode_bytes(data, bytes.size(), space, out.data()) -
                                      out.data()));
  return out;
}

Results Run(const Kernel& kernel, std::u16string_view text, std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string decoded(text.size(), u'\0');
  const DecodeResult result = kernel.decode_text(text.data(), text.size(), decoded.data());
  decoded.resize(result.status == DecodeStatus::kDecoded ? result.written : 0);
  return {EncodeText(kernel, text, SpaceAs::kEscape),
          EncodeText(kernel, text, SpaceAs::kPlus),
          EncodeBytes(kernel, bytes, SpaceAs::kEscape),
          EncodeBytes(kernel, bytes, SpaceAs::kPlus),
          kernel.count_bytes(data, bytes.size(), SpaceAs::kEscape),
          kernel.count_bytes(data, bytes.size(), SpaceAs::kPlus),
          result.status,
          result.read,
          decoded};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  const std::u16string text = FuzzText(data, size);
  const std::string_view bytes = FuzzBytes(data, size);
  const Results expected = Run(kernels::kScalar, text, bytes);
  for (const Kernel* kernel : kernels::Supported()) {
    FUZZ_CHECK(Run(*kernel, text, bytes) == expected);
  }
  return 0;
}
