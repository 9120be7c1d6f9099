/*
 * Finds where graphemes and words meet in UTF-16 text by the Unicode segmentation rules. Both
 * entry points decode the text into characters with Read, ask a rules object about each gap
 * between neighbouring characters, and turn the gaps that break back into unit offsets.
 * GraphemeRules carries state from one gap to the next, so its gaps must be asked in order;
 * WordRules looks around each gap afresh. In both, the order of the tests matters, since the first
 * that applies decides.
 */
#include "textview/Segments.h"

#include <cstddef>

#include "textview/Characters.h"

namespace corvuna::textview {
namespace {

// The text's characters and where each starts.
struct Characters {
  std::vector<char32_t> code_points;
  // One entry longer than code_points: a character of one unit, one of two and another of one give
  // 0, 1, 3, 4.
  std::vector<std::size_t> starts;  // and the end
};

Characters Read(std::u16string_view text) {
  Characters read;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = CharacterAt(text, i);
    read.code_points.push_back(c);
    read.starts.push_back(i);
    // A character from 0x10000 up takes a surrogate pair, two units.
    i += c >= 0x10000 ? 2 : 1;
  }
  read.starts.push_back(text.size());
  return read;
}

// GB3 to GB999: whether there is a boundary between characters k - 1 and k.
class GraphemeRules {
 public:
  explicit GraphemeRules(const std::vector<char32_t>& code_points) {
    for (const char32_t c : code_points) breaks_.push_back(GraphemeBreakOf(c));
    pictographic_.reserve(code_points.size());
    for (const char32_t c : code_points) pictographic_.push_back(IsExtendedPictographic(c));
  }

  // Call once for each k from 1 upwards, skipping none: the state is brought up to k - 1 before
  // any rule can return, and a gap left out would spoil the later answers.
  bool BreaksBefore(std::size_t k) {
    using enum GraphemeBreak;
    const GraphemeBreak before = breaks_[k - 1];
    const GraphemeBreak after = breaks_[k];
    // What runs up to k - 1: regional indicators, and a pictograph's
    // Extend* ZWJ.
    regional_run_ = before == kRegionalIndicator ? regional_run_ + 1 : 0;
    const bool extends_pictograph = emoji_ == Emoji::kPictograph && before == kExtend;
    if (pictographic_[k - 1] || extends_pictograph) {
      emoji_ = Emoji::kPictograph;
    } else {
      // Reads the state left by the previous gap: a ZWJ joins only if a pictograph, with nothing
      // but Extend between, came before it. For pictograph, Extend, ZWJ, pictograph the state at
      // the three gaps is kPictograph, kPictograph, kJoined, so the last gap holds together.
      emoji_ = emoji_ == Emoji::kPictograph && before == kZWJ ? Emoji::kJoined : Emoji::kNone;
    }
    // Must precede the two tests below, which would split CR from LF.
    if (before == kCR && after == kLF) return false;
    if (before == kControl || before == kCR || before == kLF) return true;
    if (after == kControl || after == kCR || after == kLF) return true;
    if (before == kL && (after == kL || after == kV || after == kLV || after == kLVT)) return false;
    if ((before == kLV || before == kV) && (after == kV || after == kT)) return false;
    if ((before == kLVT || before == kT) && after == kT) return false;
    if (after == kExtend || after == kZWJ || after == kSpacingMark) return false;
    if (before == kPrepend) return false;
    if (emoji_ == Emoji::kJoined && pictographic_[k]) return false;
    // The run includes the indicator at k - 1, so an odd run means that one still lacks its
    // partner. Four in a row give runs of 1, 2, 3 and break only at 2, leaving two pairs.
    if (before == kRegionalIndicator && after == kRegionalIndicator) return regional_run_ % 2 == 0;
    return true;
  }

 private:
  enum class Emoji { kNone, kPictograph, kJoined };
  std::vector<GraphemeBreak> breaks_;
  std::vector<bool> pictographic_;
  std::size_t regional_run_ = 0;
  Emoji emoji_ = Emoji::kNone;
};

bool IsIgnored(WordBreak c) {
  return c == WordBreak::kExtend || c == WordBreak::kFormat || c == WordBreak::kZWJ;
}
bool IsLetter(WordBreak c) { return c == WordBreak::kALetter || c == WordBreak::kHebrewLetter; }
bool IsMidNumLetQ(WordBreak c) {
  return c == WordBreak::kMidNumLet || c == WordBreak::kSingleQuote;
}
bool IsNewline(WordBreak c) {
  return c == WordBreak::kCR || c == WordBreak::kLF || c == WordBreak::kNewline;
}

// WB3 to WB999, WB4's ignored characters skipped by the rules after it.
class WordRules {
 public:
  explicit WordRules(const std::vector<char32_t>& code_points) : code_points_(code_points) {
    for (const char32_t c : code_points) breaks_.push_back(WordBreakOf(c));
  }

  // Needs k of at least 1 and below the number of characters. It changes no state, so gaps may be
  // asked in any order.
  bool BreaksBefore(std::size_t k) const {
    using enum WordBreak;
    const WordBreak raw_before = breaks_[k - 1];
    const WordBreak raw_after = breaks_[k];
    if (raw_before == kCR && raw_after == kLF) return false;
    if (IsNewline(raw_before) || IsNewline(raw_after)) return true;
    // Tested on the raw neighbour, because Seen would step back over the ZWJ. The spaces below are
    // raw too: an ignored character between two spaces lets them break.
    if (raw_before == kZWJ && IsExtendedPictographic(code_points_[k])) return false;
    if (raw_before == kWSegSpace && raw_after == kWSegSpace) return false;
    // Comes after the newline test, so an ignored character joins what precedes it except at a
    // line break.
    if (IsIgnored(raw_after)) return false;
    // The characters the rules see: the one before (over those ignored),
    // the one after, and one more either way.
    const std::ptrdiff_t b = Seen(static_cast<std::ptrdiff_t>(k) - 1);
    // b is never negative here, since k - 1 is at least 0 and Seen goes no lower than 0 from
    // there.
    const WordBreak before = breaks_[static_cast<std::size_t>(b)];
    const WordBreak after = raw_after;
    const WordBreak two_before = At(Seen(b - 1));
    const WordBreak two_after = At(Next(static_cast<std::ptrdiff_t>(k) + 1));
    if (IsLetter(before) && IsLetter(after)) return false;
    // This rule and the next guard the two sides of one mark. In "can't" this one keeps the quote
    // with the n because a t follows, and the next keeps the t with the quote. With no letter
    // after the quote, this one does not apply.
    if (IsLetter(before) && (after == kMidLetter || IsMidNumLetQ(after)) && IsLetter(two_after)) {
      return false;
    }
    if (IsLetter(two_before) && (before == kMidLetter || IsMidNumLetQ(before)) && IsLetter(after)) {
      return false;
    }
    // Unlike the rule for letters in general, this needs no letter after the quote.
    if (before == kHebrewLetter && after == kSingleQuote) return false;
    if (before == kHebrewLetter && after == kDoubleQuote && two_after == kHebrewLetter)
      return false;
    if (two_before == kHebrewLetter && before == kDoubleQuote && after == kHebrewLetter)
      return false;
    if (before == kNumeric && after == kNumeric) return false;
    if (IsLetter(before) && after == kNumeric) return false;
    if (before == kNumeric && IsLetter(after)) return false;
    // The same two-sided test for numbers, here with the far side first: "3.14" holds at the gap
    // after the point by this rule and at the gap before it by the next.
    if (two_before == kNumeric && (before == kMidNum || IsMidNumLetQ(before)) &&
        after == kNumeric) {
      return false;
    }
    if (before == kNumeric && (after == kMidNum || IsMidNumLetQ(after)) && two_after == kNumeric) {
      return false;
    }
    if (before == kKatakana && after == kKatakana) return false;
    if ((IsLetter(before) || before == kNumeric || before == kKatakana ||
         before == kExtendNumLet) &&
        after == kExtendNumLet) {
      return false;
    }
    if (before == kExtendNumLet && (IsLetter(after) || after == kNumeric || after == kKatakana)) {
      return false;
    }
    if (before == kRegionalIndicator && after == kRegionalIndicator) {
      // An odd number of indicators before: this one pairs with the last.
      std::size_t run = 0;
      // Counts back from b through Seen, so ignored characters between indicators do not end the
      // run.
      for (std::ptrdiff_t i = b; i >= 0 && At(i) == kRegionalIndicator; i = Seen(i - 1)) ++run;
      return run % 2 == 0;
    }
    return true;
  }

 private:
  // Out of range reads as kOther, so rules that look two characters away need no checks at the
  // text's ends.
  WordBreak At(std::ptrdiff_t i) const {
    return i < 0 || i >= static_cast<std::ptrdiff_t>(breaks_.size())
               ? WordBreak::kOther
               : breaks_[static_cast<std::size_t>(i)];
  }
  // The character at or before i that the rules see: back over the ignored
  // ones, unless they follow the start or a line break (then they are seen).
  std::ptrdiff_t Seen(std::ptrdiff_t i) const {
    // For a letter and two Extend, Seen(2) is 0, the letter; for LF and one Extend, Seen(1) stays
    // 1. An i of -1 comes back unchanged.
    std::ptrdiff_t at = i;
    while (at > 0 && IsIgnored(At(at))) --at;
    if (at >= 0 && IsIgnored(At(at))) return i;  // the text starts with them
    if (at >= 0 && at < i && IsNewline(At(at))) return i;
    return at;
  }
  // The first character at or after i that is not ignored.
  std::ptrdiff_t Next(std::ptrdiff_t i) const {
    while (i < static_cast<std::ptrdiff_t>(breaks_.size()) && IsIgnored(At(i))) ++i;
    return i;
  }

  // Held by reference: the vector must outlive the rules.
  const std::vector<char32_t>& code_points_;
  std::vector<WordBreak> breaks_;
};

bool StartsWord(char32_t c) {
  // The range tests rely on the letter categories, and likewise the number ones, standing together
  // in Category's order.
  const Category category = CategoryOf(c);
  return (category >= Category::kLu && category <= Category::kLo) ||
         (category >= Category::kNd && category <= Category::kNo);
}

}  // namespace

std::vector<Boundary> GraphemeBoundaries(std::u16string_view text) {
  const Characters read = Read(text);
  std::vector<Boundary> boundaries = {{0, false}};
  GraphemeRules rules(read.code_points);
  for (std::size_t k = 1; k < read.code_points.size(); ++k) {
    if (rules.BreaksBefore(k)) boundaries.push_back({read.starts[k], false});
  }
  // The loop stops before the end, so the end is added here; for empty text it would repeat the 0
  // already there.
  if (!text.empty()) boundaries.push_back({text.size(), false});
  return boundaries;
}

std::vector<Boundary> WordBoundaries(std::u16string_view text) {
  const Characters read = Read(text);
  // The bounds check lets starts(0) be asked of empty text, which gives false.
  const auto starts = [&read](std::size_t k) {
    return k < read.code_points.size() && StartsWord(read.code_points[k]);
  };
  std::vector<Boundary> boundaries = {{0, starts(0)}};
  const WordRules rules(read.code_points);
  for (std::size_t k = 1; k < read.code_points.size(); ++k) {
    if (rules.BreaksBefore(k)) boundaries.push_back({read.starts[k], starts(k)});
  }
  if (!text.empty()) boundaries.push_back({text.size(), false});
  return boundaries;
}

}  // namespace corvuna::textview
