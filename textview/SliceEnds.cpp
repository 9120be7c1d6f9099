#include "textview/SliceEnds.h"

#include <algorithm>
#include <cstdint>

#include "textview/BidiRuns.h"
#include "textview/Boundaries.h"
#include "textview/Characters.h"
#include "textview/Cuts.h"
#include "textview/DisplayText.h"

namespace corvuna::textview {
namespace {

using text::Position;

// A long stretch is read this many units at a time, each part ending
// before a letter, where the bidirectional rules start afresh.
constexpr Position kReadChunk = Position{64} * 1024;
// Stretches kept at most; the cache starts over beyond.
constexpr std::size_t kKeptStretches = 16;
// How far a piece's letters of context reach at most.
constexpr Position kContextReach = 64;

bool IsDigit(char16_t unit) {
  const BidiClass bidi = BidiClassOf(unit);
  return bidi == BidiClass::kEN || bidi == BidiClass::kAN;
}

// Whether a character may belong to a stretch of numbers: a digit, or a
// separator or sign that the rules may join to digits, or a mark on one.
bool MayBeOfNumber(char32_t c) {
  switch (BidiClassOf(c)) {
    case BidiClass::kEN:
    case BidiClass::kAN:
    case BidiClass::kCS:
    case BidiClass::kES:
    case BidiClass::kET:
    case BidiClass::kNSM:
      return true;
    default:
      return false;
  }
}

// Whether units, a part that starts with a right-to-left letter and is
// followed by one, hold nothing the rules could put at the paragraph's
// level: no left-to-right character (nor the explicit ones shown as marks,
// which do not count), no tab and no paragraph separator. Then every
// neutral lies between right-to-left text and every number follows it.
// A part that may hold an island is not one either: its levels tell.
bool IsWholeRun(const std::u16string& units) {
  if (units.empty() || !IsRightToLeftLetter(units.front())) return false;
  Position numbers = 0;  // characters in a row that may be of a number
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t c = CharacterAt(units, i);
    if (c >= 0x10000) {
      ++i;
    } else if (MarkFor(units[i]) != 0) {
      continue;
    }
    const BidiClass bidi = BidiClassOf(c);
    if (bidi == BidiClass::kL || bidi == BidiClass::kS || bidi == BidiClass::kB) return false;
    numbers = MayBeOfNumber(c) ? numbers + 1 : 0;
    if (numbers >= SliceEnds::kLongIsland) return false;
  }
  return true;
}

// A right-to-left letter or a mark on one.
bool IsOfRightToLeftLetter(char16_t unit) {
  return IsRightToLeftLetter(unit) || BidiClassOf(unit) == BidiClass::kNSM;
}

}  // namespace

const SliceEnds::Stretch* SliceEnds::LongStretchAround(Position position, Position line_start,
                                                       Position line_end) const {
  for (const Stretch& stretch : stretches_) {
    if (stretch.span.start <= position && position <= stretch.span.end &&
        stretch.span.start >= line_start && stretch.span.end <= line_end) {
      return &stretch;
    }
  }
  // The stretch the character at position is in: a cut at or before it,
  // and one after it.
  if (cuts_.NearCutAtOrBefore(position, line_start, line_end) >= 0 &&
      cuts_.NearCutAtOrAfter(std::min(position + 1, line_end), line_start, line_end) >= 0) {
    return nullptr;
  }
  if (stretches_.size() >= kKeptStretches) stretches_.clear();
  stretches_.push_back(Read(cuts_.StretchAround(position, line_start, line_end), line_end));
  return &stretches_.back();
}

SliceEnds::Stretch SliceEnds::Read(Span span, Position line_end) const {
  Stretch stretch{span, {}, {}, {}, {}, {}};
  for (Position from = span.start; from < span.end;) {
    Position to = span.end;
    if (span.end - from > kReadChunk) {
      // Up to the next letter, not inside a pair.
      const Position last = std::min(span.end, from + 2 * kReadChunk);
      const std::u16string ahead = document_.Read(from + kReadChunk, last - from - kReadChunk);
      to = last;
      // Without a letter, between two digits: no rule joins a number's
      // digits, and the part after starts with the letter before it.
      std::size_t between_digits = 0;
      for (std::size_t i = 0; i < ahead.size(); ++i) {
        if (!IsLowSurrogate(ahead[i]) && IsLetter(ahead[i])) {
          to = from + kReadChunk + static_cast<Position>(i);
          between_digits = 0;
          break;
        }
        if (between_digits == 0 && i > 0 && IsDigit(ahead[i - 1]) && IsDigit(ahead[i])) {
          between_digits = i;
        }
      }
      if (between_digits > 0) to = from + kReadChunk + static_cast<Position>(between_digits);
    }
    ReadPart(stretch, from, to, line_end);
    from = to;
  }
  return stretch;
}

void SliceEnds::ReadPart(Stretch& stretch, Position from, Position to, Position line_end) const {
  StretchEnd end = StretchEnd::kLeftToRight;
  if (to == line_end) {
    end = StretchEnd::kLineEnd;
  } else if (to < stretch.span.end && IsRightToLeftLetter(document_.Units().At(to))) {
    end = StretchEnd::kRightToLeft;
  }
  const std::u16string units = document_.Read(from, to - from);
  // What the part before leaves open, as the rules read on into this one
  // (kept only where a part ends inside a number): the stretch starts after
  // a left-to-right letter or at its line's start.
  const std::u16string carried = stretch.carries.empty() || stretch.carries.back().empty()
                                     ? std::u16string(1, kLeftToRightMark)
                                     : stretch.carries.back();
  stretch.parts.push_back(from);
  const bool ends_in_number = to < stretch.span.end && !IsLetter(document_.Units().At(to));
  stretch.carries.push_back(ends_in_number ? CarryAfter(carried, units) : std::u16string());
  if (end == StretchEnd::kRightToLeft && IsWholeRun(units)) {
    // No rule can bring any of it back to the paragraph's level: one run.
    if (!stretch.runs.empty() && stretch.runs.back().end == from) {
      stretch.runs.back().end = to;
    } else {
      stretch.runs.push_back({from, to});
      stretch.reversed_first.push_back(true);
    }
    return;
  }
  // A part cut inside a number reads on from the letter before it, and the
  // brackets left open before it.
  std::u16string display;
  if (from > stretch.span.start && !IsLetter(units.front())) display = carried;
  const auto context = static_cast<Position>(display.size());
  display += DisplayText(units);
  const std::vector<std::uint8_t> levels = BidiLevels(display, end);
  const auto level_at = [&](Position i) { return levels[static_cast<std::size_t>(i + context)]; };
  for (Span run : RightToLeftRuns(levels)) {
    if (run.end <= context) continue;
    run = {std::max<Position>(0, run.start - context), run.end - context};
    // Its long stretches of numbers, read left to right.
    for (Position i = run.start; i < run.end;) {
      if (level_at(i) != 2) {
        ++i;
        continue;
      }
      Position numbers_end = i;
      while (numbers_end < run.end && level_at(numbers_end) == 2) ++numbers_end;
      if (i == 0 && !stretch.islands.empty() && stretch.islands.back().end == from) {
        stretch.islands.back().end = from + numbers_end;  // one island across two parts
      } else if (numbers_end - i >= kLongIsland) {
        stretch.islands.push_back({from + i, from + numbers_end});
      }
      i = numbers_end;
    }
    const Span at{from + run.start, from + run.end};
    if (!stretch.runs.empty() && stretch.runs.back().end == at.start) {
      stretch.runs.back().end = at.end;
    } else {
      stretch.runs.push_back(at);
      stretch.reversed_first.push_back(level_at(run.start) % 2 == 1);
    }
  }
}

std::u16string SliceEnds::CarryAfter(std::u16string_view carried, std::u16string_view units) {
  // As the bidirectional algorithm pairs them: a closing bracket closes the
  // nearest open one of its kind, and those opened after it with it.
  std::u16string open(carried.substr(0, carried.size() - 1));
  char16_t strong = carried.back();
  for (const char16_t unit : units) {
    if (IsSurrogate(unit)) continue;
    switch (BidiClassOf(unit)) {
      case BidiClass::kL:
        strong = kLeftToRightMark;
        continue;
      case BidiClass::kR:
        strong = kRightToLeftMark;
        continue;
      case BidiClass::kAL:
        strong = kArabicLetterMark;
        continue;
      default:
        break;
    }
    if (IsOpeningBracket(unit)) {
      open += strong;
      open += unit;
    } else if (IsClosingBracket(unit)) {
      const auto closes = static_cast<char16_t>(MirroredOf(unit));
      for (std::size_t at = open.size(); at >= 2; at -= 2) {
        if (open[at - 1] == closes) {
          open.resize(at - 2);
          break;
        }
      }
    }
  }
  return open + strong;
}

void SliceEnds::ReadAgain(Stretch& stretch, const text::TextChange& change,
                          Position line_end) const {
  const Position moved = change.written - change.erased;
  // From the part before the change to the one after it: each starts with
  // a letter that the change left as it was.
  const auto first = std::max(
      stretch.parts.begin(),
      std::upper_bound(stretch.parts.begin(), stretch.parts.end(), change.position - 1) - 1);
  const auto after =
      std::upper_bound(stretch.parts.begin(), stretch.parts.end(), change.position + change.erased);
  const Position from = *first;
  const Position old_to = after == stretch.parts.end() ? stretch.span.end : *after;
  const std::vector<Position> later(after, stretch.parts.end());
  const auto first_index = first - stretch.parts.begin();
  const std::vector<std::u16string> later_carries(
      stretch.carries.begin() + (after - stretch.parts.begin()), stretch.carries.end());
  stretch.parts.erase(first, stretch.parts.end());
  stretch.carries.erase(stretch.carries.begin() + first_index, stretch.carries.end());
  stretch.span.end += moved;
  // The runs before the part, cut at its start...
  const std::vector<Span> runs = std::move(stretch.runs);
  const std::vector<bool> reversed = std::move(stretch.reversed_first);
  const std::vector<Span> islands = std::move(stretch.islands);
  stretch.runs.clear();
  stretch.reversed_first.clear();
  stretch.islands.clear();
  // (An island crosses a part's start only where a part was cut inside a
  // number: what lies on either side of the part read again is kept.)
  for (const Span& island : islands) {
    if (island.start < from) stretch.islands.push_back({island.start, std::min(island.end, from)});
  }
  for (std::size_t i = 0; i < runs.size() && runs[i].start < from; ++i) {
    stretch.runs.push_back({runs[i].start, std::min(runs[i].end, from)});
    stretch.reversed_first.push_back(reversed[i]);
  }
  // ...its own, read again, and those after it, moved along (one it cuts
  // goes on from its letter there, drawn right to left).
  ReadPart(stretch, from, old_to + moved, line_end);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].end <= old_to) continue;
    const Span at{std::max(runs[i].start, old_to) + moved, runs[i].end + moved};
    if (!stretch.runs.empty() && stretch.runs.back().end == at.start) {
      stretch.runs.back().end = at.end;
    } else {
      stretch.runs.push_back(at);
      stretch.reversed_first.push_back(runs[i].start >= old_to ? reversed[i] : true);
    }
  }
  for (const Span& island : islands) {
    if (island.end <= old_to) continue;
    const Span at{std::max(island.start, old_to) + moved, island.end + moved};
    if (!stretch.islands.empty() && stretch.islands.back().end == at.start) {
      stretch.islands.back().end = at.end;  // the part read again ends inside it
    } else {
      stretch.islands.push_back(at);
    }
  }
  for (const Position part : later) stretch.parts.push_back(part + moved);
  stretch.carries.insert(stretch.carries.end(), later_carries.begin(), later_carries.end());
}

void SliceEnds::TextChanged(const text::TextChange& change) {
  const Position moved = change.written - change.erased;
  const Position erased_end = change.position + change.erased;
  // Whether the text now around the change holds a cut, or it wrote or
  // erased a line break: then its stretch is another.
  const auto made_cut = [&](Position line_start, Position line_end) {
    if (change.written > Cuts::kCutWindow) return true;
    const std::u16string written = document_.Read(change.position, change.written);
    if (written.find_first_of(u"\r\n") != std::u16string::npos) return true;
    for (const text::Piece& piece : change.erased_pieces) {
      if (piece.View().find_first_of(u"\r\n") != std::u16string_view::npos) return true;
    }
    for (Position q = change.position; q <= change.position + change.written; ++q) {
      if (q > line_start && q < line_end && cuts_.IsCut(q, line_start, line_end)) return true;
    }
    return false;
  };
  std::deque<Stretch> kept;
  for (Stretch& stretch : stretches_) {
    if (stretch.span.end < change.position) {
      kept.push_back(std::move(stretch));
    } else if (stretch.span.start > erased_end) {
      stretch.span.start += moved;
      stretch.span.end += moved;
      for (Span& run : stretch.runs) {
        run.start += moved;
        run.end += moved;
      }
      for (Span& island : stretch.islands) {
        island.start += moved;
        island.end += moved;
      }
      for (Position& part : stretch.parts) part += moved;
      kept.push_back(std::move(stretch));
    } else {
      // Made inside it, or at a line's end that is one of its ends (there
      // is no cut there to lose), it is read again around the change.
      const auto& lines = document_.Lines();
      const std::size_t line = lines.LineOf(change.position);
      const Position line_start = lines.LineStart(line);
      const Position line_end = document_.LineEnd(line);
      const bool inside =
          (change.position > stretch.span.start || stretch.span.start == line_start) &&
          (erased_end < stretch.span.end ||
           stretch.span.end - change.erased + change.written == line_end);
      if (inside && !made_cut(line_start, line_end)) {
        ReadAgain(stretch, change, line_end);
        kept.push_back(std::move(stretch));
      }
    }
  }
  stretches_ = std::move(kept);
}

const text::Span* SliceEnds::RunFrom(const Stretch& stretch, Position position) {
  const auto after = std::upper_bound(stretch.runs.begin(), stretch.runs.end(), position,
                                      [](Position at, const Span& run) { return at < run.start; });
  return after == stretch.runs.begin() ? nullptr : &*(after - 1);
}

std::optional<text::Span> SliceEnds::LongRunAt(Position position, Position line_start,
                                               Position line_end) const {
  const Stretch* stretch = LongStretchAround(position, line_start, line_end);
  if (stretch == nullptr) return std::nullopt;
  const Span* run = RunFrom(*stretch, position);
  if (run == nullptr || position >= run->end || run->Length() < kLongRun) return std::nullopt;
  return *run;
}

std::vector<text::Span> SliceEnds::IslandsIn(Span run, Position from, Position to,
                                             Position line_start, Position line_end) const {
  std::vector<Span> found;
  const Stretch* stretch = LongStretchAround(run.start, line_start, line_end);
  if (stretch == nullptr) return found;
  from = std::max(from, run.start);
  to = std::min(to, run.end);
  const auto first =
      std::upper_bound(stretch->islands.begin(), stretch->islands.end(), from,
                       [](Position at, const Span& island) { return at < island.end; });
  for (auto island = first; island != stretch->islands.end() && island->start < to; ++island) {
    found.push_back(*island);
  }
  return found;
}

bool SliceEnds::StartsReversedRun(Position position, Position line_start, Position line_end) const {
  const Stretch* stretch = LongStretchAround(position, line_start, line_end);
  if (stretch == nullptr) return false;
  const Span* run = RunFrom(*stretch, position);
  return run != nullptr && run->start == position &&
         stretch->reversed_first[static_cast<std::size_t>(run - stretch->runs.data())];
}

text::Position SliceEnds::SliceEndAtOrBefore(Position position, Position line_start,
                                             Position line_end) const {
  const Stretch* stretch = LongStretchAround(position, line_start, line_end);
  if (stretch == nullptr) return cuts_.NearCutAtOrBefore(position, line_start, line_end);
  Position cut = stretch->span.start;
  if (const Span* run = RunFrom(*stretch, position)) {
    if (position < run->end) return run->start;
    cut = std::max(cut, run->end);
  }
  // Outside the runs the text keeps its own order: any space will do.
  if (position < line_end) {
    const Position space =
        cuts_.SpaceCutAtOrBefore(position, std::max(cut + 1, position - Cuts::kCutWindow));
    if (space >= 0) return space;
  }
  return cut >= position - Cuts::kCutWindow ? cut : boundaries_.GraphemeStart(position);
}

text::Position SliceEnds::SliceEndAtOrAfter(Position position, Position line_start,
                                            Position line_end) const {
  const Stretch* stretch = LongStretchAround(position, line_start, line_end);
  if (stretch == nullptr) return cuts_.NearCutAtOrAfter(position, line_start, line_end);
  Position cut = stretch->span.end;
  const Span* run = RunFrom(*stretch, position);
  if (run != nullptr && position < run->end) {
    if (position > run->start) return run->end;
    cut = run->start;
  } else {
    const auto next = run == nullptr ? stretch->runs.begin()
                                     : stretch->runs.begin() + (run - stretch->runs.data()) + 1;
    if (next != stretch->runs.end()) cut = next->start;
  }
  if (position > line_start) {
    const Position space =
        cuts_.SpaceCutAtOrAfter(position, std::min(cut - 1, position + Cuts::kCutWindow));
    if (space >= 0) return space;
  }
  if (cut <= position + Cuts::kCutWindow) return cut;
  const Position start = boundaries_.GraphemeStart(position);
  return start < position ? boundaries_.NextGrapheme(start) : position;
}

bool SliceEnds::IsRunSliceEnd(const std::u16string& units, std::size_t at) const {
  if (at < 2 || at >= units.size() || units[at - 1] != u' ') return false;
  if (IsLowSurrogate(units[at]) || !IsRightToLeftLetter(units[at])) return false;
  // The letter before the space, under its marks.
  std::size_t base = at - 2;
  while (base > 0 && BidiClassOf(units[base]) == BidiClass::kNSM) --base;
  return IsRightToLeftLetter(units[base]);
}

text::Position SliceEnds::RunSliceEndAtOrBefore(Position position, Span run) const {
  if (position <= run.start) return run.start;
  const Position from = std::max(run.start, position - Cuts::kCutWindow);
  const std::u16string units = document_.Read(from, position + 1 - from);
  for (Position q = position; q > from; --q) {
    if (IsRunSliceEnd(units, static_cast<std::size_t>(q - from))) return q;
  }
  return from == run.start ? run.start : boundaries_.GraphemeStart(position);
}

text::Position SliceEnds::RunSliceEndAtOrAfter(Position position, Span run) const {
  if (position >= run.end) return run.end;
  const Position from = std::max(run.start, position - 8);
  const Position to = std::min(run.end, position + Cuts::kCutWindow);
  const std::u16string units = document_.Read(from, to + 1 - from);
  for (Position q = std::max(position, from + 1); q < to; ++q) {
    if (IsRunSliceEnd(units, static_cast<std::size_t>(q - from))) return q;
  }
  if (to == run.end) return run.end;
  const Position start = boundaries_.GraphemeStart(position);
  return start < position ? boundaries_.NextGrapheme(start) : position;
}

text::Position SliceEnds::ContextBefore(Position position, Position line_start) const {
  if (position <= line_start) return position;
  const Position from = std::max(line_start, position - kContextReach);
  const std::u16string units = document_.Read(from, position - from);
  if (BidiClassOf(units.back()) == BidiClass::kL && !IsSurrogate(units.back())) {
    return position;
  }
  for (std::size_t i = units.size(); i-- > 0;) {
    if (!IsLowSurrogate(units[i]) && IsLetter(units[i])) {
      return boundaries_.GraphemeStart(from + static_cast<Position>(i));
    }
  }
  return from;
}

text::Position SliceEnds::ContextAfter(Position position, Position line_end) const {
  if (position >= line_end) return position;
  const Position to = std::min(line_end, position + kContextReach);
  const std::u16string units = document_.Read(position, to - position);
  if (BidiClassOf(units.front()) == BidiClass::kL && !IsSurrogate(units.front())) {
    return position;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!IsLowSurrogate(units[i]) && IsLetter(units[i])) {
      return std::min(to, boundaries_.NextGrapheme(position + static_cast<Position>(i)));
    }
  }
  return to;
}

text::Span SliceEnds::LettersAround(Position cut, Span run) const {
  const Position from = std::max(run.start, cut - kContextReach);
  const Position to = std::min(run.end, cut + kContextReach);
  const std::u16string units = document_.Read(from, to - from);
  const auto at = static_cast<std::size_t>(cut - from);
  // Back over the space, then over the word's letters.
  std::size_t first = at > 0 && units[at - 1] == u' ' ? at - 1 : at;
  while (first > 0 && IsOfRightToLeftLetter(units[first - 1])) --first;
  std::size_t last = at;
  while (last < units.size() && IsOfRightToLeftLetter(units[last])) ++last;
  return {from + static_cast<Position>(first), from + static_cast<Position>(last)};
}

}  // namespace corvuna::textview
