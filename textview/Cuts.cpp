#include "textview/Cuts.h"

#include <algorithm>
#include <string>

#include "textview/Boundaries.h"
#include "textview/Characters.h"

namespace corvuna::textview {
namespace {

using text::Position;

// How far from a cut the brackets that may span it are looked for.
constexpr Position kBracketReach = 64;

// A stretch of the text read once, to look for cuts in it, with what lies
// within reach of it.
class Window {
 public:
  Window(const text::TextDocument& document, Position from, Position to, Position reach = 0)
      : from_(std::max<Position>(0, from - reach)),
        units_(document.Read(from_, std::min(document.Length(), to + reach) - from_)) {}

  Position From() const { return from_; }
  Position To() const { return from_ + static_cast<Position>(units_.size()); }

  // Whether position falls between the halves of a pair.
  bool InsidePair(Position position) const { return textview::InsidePair(units_, Index(position)); }
  // The code point ending at position, and the one starting there.
  char32_t Before(Position position) const { return CharacterBefore(units_, Index(position)); }
  char32_t At(Position position) const { return CharacterAt(units_, Index(position)); }

 private:
  std::size_t Index(Position position) const { return static_cast<std::size_t>(position - from_); }

  Position from_;
  std::u16string units_;
};

// An opening or closing bracket that the bidirectional rules pair: an
// other neutral, most often ASCII.
bool IsBracket(char32_t c) {
  if (c < 0x80) return c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'{' || c == u'}';
  return IsOpeningBracket(c) || IsClosingBracket(c);
}

// Whether a bracket may pair across position, a place between two
// left-to-right letters, with right-to-left text between it and them:
// "(ראו HTML)". The pair takes the letters' direction from what it holds,
// which neither side laid out alone would see, and the bracket would take
// the right-to-left text's. Looked for step from position, +1 or -1.
bool BracketMayPairAcross(const Window& window, Position position, int step) {
  bool right_to_left = false;
  for (Position k = step < 0 ? position - 1 : position; k >= window.From() && k < window.To();
       k += step) {
    const char32_t c = window.At(k);
    if (IsLowSurrogate(static_cast<char16_t>(c))) continue;
    switch (BidiClassOf(c)) {
      case BidiClass::kL:
        if (right_to_left) return false;
        break;
      case BidiClass::kR:
      case BidiClass::kAL:
      case BidiClass::kEN:
      case BidiClass::kAN:
        right_to_left = true;
        break;
      case BidiClass::kON:
        if (IsBracket(c)) return right_to_left && IsOpeningBracket(c) == (step < 0);
        break;
      default:
        break;
    }
  }
  return false;
}

// No shape spans it: between two left-to-right letters of scripts of
// their own.
bool IsShapeCutIn(const Window& window, Position position) {
  return !window.InsidePair(position) && IsPlainLeftToRight(window.Before(position)) &&
         IsPlainLeftToRight(window.At(position));
}

bool IsCutIn(const Window& window, Position position, Cuts::Kind kind) {
  if (!IsShapeCutIn(window, position)) return false;
  return kind == Cuts::Kind::kShapes || (!BracketMayPairAcross(window, position, -1) &&
                                         !BracketMayPairAcross(window, position, 1));
}

// How far around what is searched a window reads for the kind of cut.
Position ReachFor(Cuts::Kind kind) { return kind == Cuts::Kind::kSlices ? kBracketReach : 0; }

// After a space that nothing attaches to.
bool IsSpaceCutIn(const Window& window, Position position) {
  return !window.InsidePair(position) && window.Before(position) == u' ' &&
         !AttachesToPrevious(window.At(position));
}

// Between two characters that neither shape with their neighbours nor
// attach to the one before: a stretch measured up to there is as wide as
// in the whole line.
bool IsUnshapedCutIn(const Window& window, Position position) {
  const char32_t after = window.At(position);
  return !window.InsidePair(position) && !ShapesWithNeighbours(window.Before(position)) &&
         !ShapesWithNeighbours(after) && !AttachesToPrevious(after);
}

}  // namespace

bool Cuts::IsSpaceCut(std::u16string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || text[at - 1] != u' ') return false;
  return !AttachesToPrevious(CharacterAt(text, at));
}

bool Cuts::IsCut(Position position, Position line_start, Position line_end, Kind kind) const {
  if (position <= line_start || position >= line_end) return true;
  const Window window(document_, position - 1, position + 1, ReachFor(kind));
  return IsCutIn(window, position, kind);
}

text::Position Cuts::NearCutAtOrBefore(Position position, Position line_start, Position line_end,
                                       Kind kind, Position reach) const {
  if (position >= line_end) return line_end;
  if (position <= line_start) return line_start;
  const Position first = std::max(line_start + 1, position - reach);
  // Only what is not known yet is searched, from position back.
  const text::Span unknown = NotKnownWithoutCuts(first, position, kind);
  if (unknown.start <= unknown.end) {
    // Read a little at a time: a cut is most often near.
    for (Position chunk = 64, done = unknown.end + 1; done > unknown.start; chunk *= 4) {
      const Position start = std::max(unknown.start, done - chunk);
      const Window window(document_, start - 1, done + 1, ReachFor(kind));
      for (Position q = done - 1; q >= start; --q) {
        if (IsCutIn(window, q, kind)) return q;
      }
      done = start;
    }
    NoCutsIn(unknown.start, unknown.end, kind);
  }
  return first == line_start + 1 ? line_start : -1;
}

text::Position Cuts::NearCutAtOrAfter(Position position, Position line_start, Position line_end,
                                      Kind kind, Position reach) const {
  if (position >= line_end) return line_end;
  if (position <= line_start) return line_start;
  const Position last = std::min(line_end - 1, position + reach);
  // Only what is not known yet is searched, from position on.
  const text::Span unknown = NotKnownWithoutCuts(position, last, kind);
  if (unknown.start <= unknown.end) {
    for (Position chunk = 64, done = unknown.start - 1; done < unknown.end; chunk *= 4) {
      const Position end = std::min(unknown.end, done + chunk);
      const Window window(document_, done, end + 1, ReachFor(kind));
      for (Position q = done + 1; q <= end; ++q) {
        if (IsCutIn(window, q, kind)) return q;
      }
      done = end;
    }
    NoCutsIn(unknown.start, unknown.end, kind);
  }
  return last == line_end - 1 ? line_end : -1;
}

text::Span Cuts::NotKnownWithoutCuts(Position from, Position to, Kind kind) const {
  const text::Span known = without_cuts_[static_cast<std::size_t>(kind)];
  if (known.start <= from && from <= known.end + 1) from = known.end + 1;
  if (known.start - 1 <= to && to <= known.end) to = known.start - 1;
  return {from, to};
}

void Cuts::NoCutsIn(Position from, Position to, Kind kind) const {
  text::Span& known = without_cuts_[static_cast<std::size_t>(kind)];
  if (from <= known.end + 1 && to + 1 >= known.start) {
    known = {std::min(from, known.start), std::max(to, known.end)};
  } else {
    known = {from, to};
  }
}

void Cuts::TextChanged(const text::TextChange& change) {
  // Whether a position is a cut depends on the characters on either side,
  // and on the brackets near it.
  const Position moved = change.written - change.erased;
  for (text::Span& known : without_cuts_) {
    if (change.position + change.erased + kBracketReach < known.start) {
      known = {known.start + moved, known.end + moved};
    } else if (change.position - kBracketReach <= known.end) {
      known.end = std::min(known.end, change.position - kBracketReach);
    }
  }
}

text::Position Cuts::CutAtOrBefore(Position position, Position line_start,
                                   Position line_end) const {
  const Position cut = NearCutAtOrBefore(position, line_start, line_end, Kind::kShapes);
  if (cut >= 0) return cut;
  const Position space = SpaceCutAtOrBefore(position, position - kCutWindow);
  if (space >= 0) return space;
  const Position unshaped = UnshapedCutAtOrBefore(position, line_start);
  return unshaped >= 0 ? unshaped : boundaries_.GraphemeStart(position);
}

text::Position Cuts::CutAtOrAfter(Position position, Position line_start, Position line_end) const {
  const Position cut = NearCutAtOrAfter(position, line_start, line_end, Kind::kShapes);
  if (cut >= 0) return cut;
  const Position space = SpaceCutAtOrAfter(position, position + kCutWindow);
  if (space >= 0) return space;
  const Position unshaped = UnshapedCutAtOrAfter(position, line_end);
  if (unshaped >= 0) return unshaped;
  const Position start = boundaries_.GraphemeStart(position);
  return start < position ? boundaries_.NextGrapheme(start) : position;
}

text::Position Cuts::SpaceCutAtOrBefore(Position position, Position from) const {
  if (from < 1 || from > position) return -1;
  // Read a little at a time: a space is most often near.
  for (Position reach = 64, done = position + 1; done > from; reach *= 4) {
    const Position start = std::max(from, done - reach);
    const Window window(document_, start - 1, done + 1);
    for (Position q = done - 1; q >= start; --q) {
      if (IsSpaceCutIn(window, q)) return q;
    }
    done = start;
  }
  return -1;
}

text::Position Cuts::SpaceCutAtOrAfter(Position position, Position to) const {
  to = std::min(to, document_.Length() - 1);
  if (position < 1 || to < position) return -1;
  for (Position reach = 64, done = position - 1; done < to; reach *= 4) {
    const Position end = std::min(to, done + reach);
    const Window window(document_, done, end + 1);
    for (Position q = done + 1; q <= end; ++q) {
      if (IsSpaceCutIn(window, q)) return q;
    }
    done = end;
  }
  return -1;
}

text::Position Cuts::UnshapedCutAtOrBefore(Position position, Position line_start) const {
  const Position from = std::max(line_start + 1, position - kCutWindow);
  if (from > position) return -1;
  const Window window(document_, from - 1, position + 1);
  for (Position q = position; q >= from; --q) {
    if (IsUnshapedCutIn(window, q)) return q;
  }
  return -1;
}

text::Position Cuts::UnshapedCutAtOrAfter(Position position, Position line_end) const {
  const Position to = std::min(line_end - 1, position + kCutWindow);
  if (position < 1 || to < position) return -1;
  const Window window(document_, position - 1, to + 1);
  for (Position q = position; q <= to; ++q) {
    if (IsUnshapedCutIn(window, q)) return q;
  }
  return -1;
}

text::Span Cuts::StretchAround(Position position, Position line_start, Position line_end) const {
  text::Span stretch{-1, -1};
  for (Position at = position; stretch.start < 0; at -= kCutWindow) {
    stretch.start = NearCutAtOrBefore(at, line_start, line_end);
  }
  for (Position at = std::min(position + 1, line_end); stretch.end < 0; at += kCutWindow) {
    stretch.end = NearCutAtOrAfter(at, line_start, line_end);
  }
  return stretch;
}

}  // namespace corvuna::textview
