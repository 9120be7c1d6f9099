// A run of a text as a text box keeps it: UTF-16 code units, or one byte a
// unit (Latin-1: the byte is the code point) where every unit is below
// U+0100. Positions count units either way, as UTF-16 does, so that what
// reads a text sees the same text whichever width its runs are held in.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvuna {

class TextRun {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr TextRun() = default;
  constexpr TextRun(std::u16string_view utf16) : utf16_(utf16.data()), size_(utf16.size()) {}
  static constexpr TextRun Latin1(const unsigned char* units, std::size_t size) {
    TextRun run;
    run.latin1_ = units;
    run.size_ = size;
    return run;
  }
  static TextRun Latin1(std::string_view units) {
    return Latin1(reinterpret_cast<const unsigned char*>(units.data()), units.size());
  }

  constexpr bool IsLatin1() const { return latin1_ != nullptr; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr char16_t operator[](std::size_t i) const {
    return latin1_ != nullptr ? latin1_[i] : utf16_[i];
  }
  // The units, of the one width the run has: the other is empty.
  constexpr std::u16string_view Utf16() const { return {utf16_, latin1_ != nullptr ? 0 : size_}; }
  constexpr const unsigned char* Latin1Units() const { return latin1_; }

  constexpr TextRun substr(std::size_t from, std::size_t count = npos) const {
    TextRun run = *this;
    if (count > size_ - from) count = size_ - from;
    if (latin1_ != nullptr) run.latin1_ += from;
    if (utf16_ != nullptr) run.utf16_ += from;
    run.size_ = count;
    return run;
  }
  // The first of units in the run at or after from, or npos.
  std::size_t find_first_of(std::u16string_view units, std::size_t from = 0) const;
  // Appends the run's units to text, widened where they are Latin-1.
  void AppendTo(std::u16string& text) const;

 private:
  const char16_t* utf16_ = nullptr;
  const unsigned char* latin1_ = nullptr;
  std::size_t size_ = 0;
};

// text in one byte a unit, when every unit of it is below U+0100.
std::optional<std::string> ToLatin1(std::u16string_view text);

// A text held in several runs of either width, as a text box keeps it: the
// runs, in order, are the text.
using TextRuns = std::span<const TextRun>;

// The units of a text in runs.
std::size_t LengthOf(TextRuns runs);
// Units [from, from + count) of a text in runs, fewer at its end.
std::u16string Read(TextRuns runs, std::size_t from, std::size_t count);

// Text in one byte a unit, Latin-1: what the codec writes where all that it
// writes is below U+0100, as an encoding always is.
struct Latin1Text {
  std::string units;
  bool operator==(const Latin1Text&) const = default;
};
// A text in parts, in order, each held in the width it needs: a long
// decoding with a few characters above U+00FF, most of it one byte a unit.
struct MixedText {
  std::vector<std::variant<std::u16string, Latin1Text>> parts;
  bool operator==(const MixedText&) const = default;
};
using CompactText = std::variant<std::u16string, Latin1Text, MixedText>;

// A compact text in UTF-16, for what reads only that.
std::u16string ToUtf16(const CompactText& text);

}  // namespace corvuna
