// Every kernel the processor runs gives exactly what the scalar kernel gives:
// the same counts, encodings and decodings, and the decode error alike.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "FuzzText.h"
#include "codec/Exception.h"
#include "codec/kernels/Kernels.h"

namespace {

using corvuna::kernels::Kernel;

struct Results {
  std::u16string uri, form, uri_bytes, form_bytes;
  std::size_t uri_escapes, form_escapes;
  std::optional<std::u16string> decoded;

  bool operator==(const Results&) const = default;
};

std::u16string EncodeText(const Kernel& kernel, std::u16string_view text, bool form) {
  std::u16string out(text.size() * 12, u'\0');
  out.resize(static_cast<std::size_t>(
      kernel.encode_text(text.data(), text.size(), form, out.data()) - out.data()));
  const auto counts = kernel.count_text(text.data(), text.size(), form);
  FUZZ_CHECK(out.size() == text.size() + 2 * counts.ascii_escapes + 5 * counts.two_byte +
                               8 * counts.three_byte + 10 * counts.pairs);
  return out;
}

std::u16string EncodeBytes(const Kernel& kernel, std::string_view bytes, bool form) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string out(bytes.size() * 3, u'\0');
  out.resize(static_cast<std::size_t>(kernel.encode_bytes(data, bytes.size(), form, out.data()) -
                                      out.data()));
  return out;
}

Results Run(const Kernel& kernel, std::u16string_view text, std::string_view bytes) {
  Results results{
      EncodeText(kernel, text, false),
      EncodeText(kernel, text, true),
      EncodeBytes(kernel, bytes, false),
      EncodeBytes(kernel, bytes, true),
      kernel.count_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), false),
      kernel.count_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true),
      std::nullopt};
  std::u16string decoded(text.size(), u'\0');
  try {
    decoded.resize(static_cast<std::size_t>(
        kernel.decode_text(text.data(), text.size(), decoded.data()) - decoded.data()));
    results.decoded = decoded;
  } catch (const corvuna::EConvertError&) {
  }
  return results;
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
