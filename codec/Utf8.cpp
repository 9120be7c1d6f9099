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
  std::string bytes(CheckedLength(text.size(), extra, 1, std::string().max_size()), '\0');
  std::size_t length = 0;
  kernels::WriteUtf8(text.data(), 0, text.size(), text.size(),
                     reinterpret_cast<std::uint8_t*>(bytes.data()), length);
  return bytes;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  // Every byte gives at most one code unit (four bytes give two).
  std::u16string text(bytes.size(), u'\0');
  kernels::Utf8Reader reader(text.data());
  reader.Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  text.resize(static_cast<std::size_t>(reader.Finish() - text.data()));
  return text;
}

}  // namespace corvuna
