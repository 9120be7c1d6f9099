// A kernel run with nothing to spare: each result is written into output of
// exactly the length it takes (as the scalar kernel finds it, given room),
// allocated on its own, so that AddressSanitizer stops a kernel the moment
// it stores past its output's end. The kernel tests and the kernels fuzzer
// share these.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "codec/kernels/Kernels.h"

namespace corvuna::kernels {

inline std::size_t EncodedLength(const TextCounts& counts, std::size_t size) {
  return size + TextCounts::kAsciiEscapeWeight * counts.ascii_escapes +
         TextCounts::kTwoByteWeight * counts.two_byte +
         TextCounts::kThreeByteWeight * counts.three_byte + TextCounts::kPairWeight * counts.pairs;
}

// Output of exactly size units, in an allocation of its own (not null when
// empty, as a kernel may copy nothing into it).
template <typename Unit>
struct Output {
  explicit Output(std::size_t length) : units(new Unit[length]), size(length) {}
  Unit* data() { return units.get(); }

  // What the kernel reports written, within the output.
  std::basic_string<Unit> Written(const Unit* end) const {
    const auto length =
        std::clamp<std::ptrdiff_t>(end - units.get(), 0, static_cast<std::ptrdiff_t>(size));
    return {units.get(), units.get() + length};
  }

  std::unique_ptr<Unit[]> units;
  std::size_t size;
};

inline const unsigned char* BytesOf(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

inline std::u16string EncodeText(const Kernel& kernel, std::u16string_view text, SpaceAs space) {
  Output<char16_t> out(
      EncodedLength(kScalar.count_text(text.data(), text.size(), space), text.size()));
  return out.Written(kernel.encode_text(text.data(), text.size(), space, out.data()));
}

inline std::u16string EncodeBytes(const Kernel& kernel, std::string_view bytes, SpaceAs space) {
  Output<char16_t> out(bytes.size() + TextCounts::kAsciiEscapeWeight *
                                          kScalar.count_bytes(BytesOf(bytes), bytes.size(), space));
  return out.Written(kernel.encode_bytes(BytesOf(bytes), bytes.size(), space, out.data()));
}

inline std::string EncodeToBytes(const Kernel& kernel, std::string_view bytes, SpaceAs space) {
  Output<char> out(bytes.size() + TextCounts::kAsciiEscapeWeight *
                                      kScalar.count_bytes(BytesOf(bytes), bytes.size(), space));
  return out.Written(kernel.encode_to_bytes(BytesOf(bytes), bytes.size(), space, out.data()));
}

// What a decoding gave: its status, where it stopped, and what it wrote
// (for text, nothing once it failed).
template <typename Units>
struct Decoding {
  DecodeStatus status;
  std::size_t read;
  Units out;

  bool operator==(const Decoding&) const = default;
};

// A text decoder that meets a bad escape may have written the decoding of
// the text before it, and no more.
inline Decoding<std::u16string> DecodeText(const Kernel& kernel, std::u16string_view text) {
  Output<char16_t> room(text.size());
  DecodeResult scalar = kScalar.decode_text(text.data(), text.size(), room.data());
  if (scalar.status != DecodeStatus::kDecoded) {
    scalar = kScalar.decode_text(text.data(), scalar.read, room.data());
  }
  Output<char16_t> out(scalar.written);
  const DecodeResult result = kernel.decode_text(text.data(), text.size(), out.data());
  if (result.status != DecodeStatus::kDecoded) return {result.status, result.read, {}};
  return {result.status, result.read, out.Written(out.data() + result.written)};
}

inline Decoding<std::string> DecodeBytes(const Kernel& kernel, std::string_view bytes, bool last) {
  Output<unsigned char> room(bytes.size());
  const std::size_t length =
      kScalar.decode_bytes(BytesOf(bytes), bytes.size(), last, room.data(), room.data() + room.size)
          .written;
  Output<char> out(length);
  auto* data = reinterpret_cast<unsigned char*>(out.data());
  const DecodeResult result =
      kernel.decode_bytes(BytesOf(bytes), bytes.size(), last, data, data + out.size);
  return {result.status, result.read, out.Written(out.data() + result.written)};
}

// The UTF-16 of bytes, given room for one unit a byte.
inline std::u16string Utf8ToUtf16(const Kernel& kernel, std::string_view bytes) {
  Output<char16_t> out(bytes.size());
  return out.Written(kernel.utf8_to_utf16(BytesOf(bytes), bytes.size(), out.data()));
}

// The UTF-8 of text, into output of exactly the length the scalar kernel
// writes.
inline std::string Utf16ToUtf8(const Kernel& kernel, std::u16string_view text) {
  Output<char> room(3 * text.size());
  Output<char> out(static_cast<std::size_t>(
      kScalar.utf16_to_utf8(text.data(), text.size(), room.data()) - room.data()));
  return out.Written(kernel.utf16_to_utf8(text.data(), text.size(), out.data()));
}

inline std::u16string Widen(const Kernel& kernel, std::string_view latin1) {
  Output<char16_t> out(latin1.size());
  kernel.widen(BytesOf(latin1), latin1.size(), out.data());
  return out.Written(out.data() + out.size);
}

// The units a kernel narrowed, given room for them all, as narrow promises.
inline std::string Narrow(const Kernel& kernel, std::u16string_view text) {
  Output<unsigned char> out(text.size());
  const std::size_t narrowed = kernel.narrow(text.data(), text.size(), out.data());
  if (narrowed > text.size()) return "narrowed past the end";
  return {reinterpret_cast<const char*>(out.data()), narrowed};
}

}  // namespace corvuna::kernels
