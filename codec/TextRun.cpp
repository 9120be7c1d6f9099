#include "codec/TextRun.h"

#include "codec/kernels/Kernels.h"

namespace corvuna {

std::size_t TextRun::find_first_of(std::u16string_view units, std::size_t from) const {
  for (std::size_t i = from; i < size_; ++i) {
    if (units.find((*this)[i]) != std::u16string_view::npos) return i;
  }
  return npos;
}

void TextRun::AppendTo(std::u16string& text) const {
  if (latin1_ == nullptr) {
    text.append(utf16_, size_);
    return;
  }
  const std::size_t at = text.size();
  text.resize_and_overwrite(at + size_, [this, at](char16_t* out, std::size_t) {
    kernels::Active().widen(latin1_, size_, out + at);
    return at + size_;
  });
}

std::optional<std::string> ToLatin1(std::u16string_view text) {
  std::string latin1;
  bool fits = true;
  latin1.resize_and_overwrite(text.size(), [&](char* out, std::size_t) {
    fits = kernels::Active().narrow(text.data(), text.size(),
                                    reinterpret_cast<unsigned char*>(out)) == text.size();
    return fits ? text.size() : 0;
  });
  if (!fits) return std::nullopt;
  return latin1;
}

}  // namespace corvuna
