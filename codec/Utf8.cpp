#include "codec/Utf8.h"

#include "codec/Length.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna {

std::string Utf16ToUtf8(std::u16string_view text) {
  // Each code unit takes at least one byte; count what the others add.
  std::size_t extra = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = kernels::CodePointAt(text.data(), i, text.size(), i);
    // A pair's two units are already counted once each.
    extra += cp >= 0x10000 ? 2u : std::size_t{cp >= 0x80} + std::size_t{cp >= 0x800};
  }
  std::string bytes;
  bytes.resize_and_overwrite(CheckedLength(text.size(), extra, 1, std::string().max_size()),
                             [&](char* out, std::size_t) {
                               std::size_t length = 0;
                               kernels::WriteUtf8(text.data(), 0, text.size(), text.size(),
                                                  reinterpret_cast<std::uint8_t*>(out), length);
                               return length;
                             });
  return bytes;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  // Every byte gives at most one code unit (four bytes give two).
  std::u16string text;
  text.resize_and_overwrite(bytes.size(), [&](char16_t* out, std::size_t) {
    kernels::Utf8Reader reader(out);
    reader.Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return static_cast<std::size_t>(reader.Finish() - out);
  });
  return text;
}

}  // namespace corvuna
