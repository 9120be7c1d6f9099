// Every kernel the processor runs gives exactly what the scalar kernel gives:
// the same counts, encodings and decodings, of text and of bytes, and a bad
// escape at the same place.
#include <cstdio>
#include <cstdlib>

#include "FuzzText.h"
#include "codec/kernels/Kernels.h"

namespace {

using corvuna::SpaceAs;
using corvuna::kernels::DecodeResult;
using corvuna::kernels::DecodeStatus;
using corvuna::kernels::Kernel;
using corvuna::kernels::TextCounts;

struct Results {
  std::u16string uri, form, uri_bytes, form_bytes;
  std::size_t uri_escapes, form_escapes;
  DecodeStatus decode_status;
  std::size_t decode_read;
  std::u16string decoded;
  DecodeStatus widened_status;  // the bytes as units: the paths for blocks of ASCII
  std::size_t widened_read;
  std::u16string widened_decoded;
  std::string uri_to_bytes, form_to_bytes;
  DecodeStatus bytes_status, more_bytes_status;
  std::size_t bytes_read, more_bytes_read;
  std::string decoded_bytes, more_decoded_bytes;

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

std::string EncodeToBytes(const Kernel& kernel, std::string_view bytes, SpaceAs space) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out(bytes.size() * 3, '\0');
  out.resize(static_cast<std::size_t>(
      kernel.encode_to_bytes(data, bytes.size(), space, out.data()) - out.data()));
  return out;
}

DecodeResult DecodeBytes(const Kernel& kernel, std::string_view bytes, bool last,
                         std::string& out) {
  out.assign(bytes.size(), '\0');
  const DecodeResult result =
      kernel.decode_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), last,
                          reinterpret_cast<unsigned char*>(out.data()));
  out.resize(result.written);
  return result;
}

DecodeResult DecodeText(const Kernel& kernel, std::u16string_view text, std::u16string& out) {
  out.assign(text.size(), u'\0');
  const DecodeResult result = kernel.decode_text(text.data(), text.size(), out.data());
  out.resize(result.status == DecodeStatus::kDecoded ? result.written : 0);
  return result;
}

Results Run(const Kernel& kernel, std::u16string_view text, std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string decoded;
  const DecodeResult result = DecodeText(kernel, text, decoded);
  const std::u16string widened(data, data + bytes.size());
  std::u16string widened_decoded;
  const DecodeResult widened_result = DecodeText(kernel, widened, widened_decoded);
  std::string decoded_bytes;
  std::string more_decoded_bytes;
  const DecodeResult last = DecodeBytes(kernel, bytes, true, decoded_bytes);
  const DecodeResult more = DecodeBytes(kernel, bytes, false, more_decoded_bytes);
  return {EncodeText(kernel, text, SpaceAs::kEscape),
          EncodeText(kernel, text, SpaceAs::kPlus),
          EncodeBytes(kernel, bytes, SpaceAs::kEscape),
          EncodeBytes(kernel, bytes, SpaceAs::kPlus),
          kernel.count_bytes(data, bytes.size(), SpaceAs::kEscape),
          kernel.count_bytes(data, bytes.size(), SpaceAs::kPlus),
          result.status,
          result.read,
          decoded,
          widened_result.status,
          widened_result.read,
          widened_decoded,
          EncodeToBytes(kernel, bytes, SpaceAs::kEscape),
          EncodeToBytes(kernel, bytes, SpaceAs::kPlus),
          last.status,
          more.status,
          last.read,
          more.read,
          decoded_bytes,
          more_decoded_bytes};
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
