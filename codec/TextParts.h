// A text held in several runs (as a text box keeps it), cut into parts that
// the codec can work on one at a time: the results of the parts, one after
// another, are the result of the whole text. The runs are read where they
// lie, in the width they have; only where a cut between two runs would
// change the result are the units around it copied, into a part of their
// own in UTF-16, a few units long unless the text there is made of nothing
// but such units.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/TextRun.h"

namespace corvuna {

struct TextPart {
  TextRun units;
  std::size_t at = 0;  // where the part starts in the whole text
};

// Whether cutting text before text[at] leaves the result unchanged, judged
// from text[at - 2, at + 2], all of which lie in text.
using CutTest = bool (*)(TextRun text, std::size_t at);

// Encoding works by code point: any cut but one within a surrogate pair.
bool EncodingCutsCleanly(TextRun text, std::size_t at);
// Decoding: a cut outside every escape, before a unit that ends any UTF-8
// sequence the escapes before it began (a character other than a low
// surrogate, or the escape of a byte that cannot continue a sequence).
bool DecodingCutsCleanly(TextRun text, std::size_t at);

class TextParts {
 public:
  TextParts(std::span<const TextRun> runs, CutTest cuts_cleanly);
  TextParts(const TextParts&) = delete;
  TextParts& operator=(const TextParts&) = delete;

  std::span<const TextPart> Parts() const { return parts_; }
  std::size_t Size() const { return size_; }
  // Cuts the text near position (at it or before it, where the text may be
  // cut; at a part's start when no such place is near): the parts before
  // the returned index lie before the cut.
  std::size_t CutNear(std::size_t position);

 private:
  void Add(TextRun units);
  void AddJoined(std::u16string&& units);

  CutTest cuts_cleanly_;
  std::vector<TextPart> parts_;
  // The copied parts; a deque keeps each string where it is.
  std::deque<std::u16string> joined_;
  std::size_t size_ = 0;
};

// Whether a text this long is worked on in two halves at once (Seams.h).
bool InTwoHalves(const TextParts& text);
// Where the text splits in two: the index of the second half's first part,
// or the end when the text is worked on whole.
std::size_t SplitInTwo(TextParts& text);

}  // namespace corvuna
