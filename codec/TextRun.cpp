/*
 * Reads, searches and joins runs of either width, and converts whole texts between one and two
 * bytes a unit. Runs are views, so their units are copied only when a new string is built. The
 * width conversions go through the active kernel, straight into the string's buffer, and ToUtf16
 * widens its Latin-1 parts through AppendTo.
 */
#include "codec/TextRun.h"

#include <type_traits>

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
  // The first at units survive the resize, so the widened ones are written after them.
  text.resize_and_overwrite(at + size_, [this, at](char16_t* out, std::size_t) {
    kernels::Active().widen(latin1_, size_, out + at);
    return at + size_;
  });
}

std::optional<std::string> ToLatin1(std::u16string_view text) {
  std::string latin1;
  bool fits = true;
  latin1.resize_and_overwrite(text.size(), [&](char* out, std::size_t) {
    // A count short of the whole text means some unit did not fit; the string is then left empty
    // and dropped.
    fits = kernels::Active().narrow(text.data(), text.size(),
                                    reinterpret_cast<unsigned char*>(out)) == text.size();
    return fits ? text.size() : 0;
  });
  if (!fits) return std::nullopt;
  return latin1;
}

std::size_t LengthOf(TextRuns runs) {
  std::size_t length = 0;
  for (const TextRun& run : runs) length += run.size();
  return length;
}

std::u16string Read(TextRuns runs, std::size_t from, std::size_t count) {
  std::u16string units;
  for (TextRun run : runs) {
    if (units.size() == count) break;
    // With runs of 3 and 5 units and from 4, the first is skipped, from becomes 1, and reading
    // starts at the second run's unit 1.
    if (from >= run.size()) {
      from -= run.size();
      continue;
    }
    run = run.substr(from);
    from = 0;
    for (std::size_t i = 0; i < run.size() && units.size() < count; ++i) units += run[i];
  }
  return units;
}

std::u16string ToUtf16(const CompactText& text) {
  if (const auto* utf16 = std::get_if<std::u16string>(&text)) return *utf16;
  std::u16string widened;
  const auto append = [&widened](const auto& part) {
    if constexpr (std::is_same_v<std::decay_t<decltype(part)>, std::u16string>) {
      widened += part;
    } else {
      TextRun::Latin1(part.units).AppendTo(widened);
    }
  };
  if (const auto* mixed = std::get_if<MixedText>(&text)) {
    for (const auto& part : mixed->parts) std::visit(append, part);
  } else {
    append(std::get<Latin1Text>(text));
  }
  return widened;
}

}  // namespace corvuna
