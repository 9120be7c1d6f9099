#include "textview/LineLayouts.h"

#include <algorithm>
#include <cmath>

#include "textview/Boundaries.h"
#include "textview/Characters.h"
#include "textview/DisplayText.h"

namespace corvuna::textview {
namespace {

using text::Position;

// Lines up to this many units are laid out whole; longer ones in slices.
constexpr Position kWholeLine = 2048;
// Below this length the widest line is measured again after text goes away.
constexpr Position kRemeasureLimit = Position{1} << 22;
// Views kept at most; the cache starts over beyond.
constexpr std::size_t kCachedLines = 64;
// Beyond every x of a line.
constexpr double kFar = 1e18;
// The widths of words up to this long are kept, this many at most.
constexpr std::size_t kKeptWordLength = 64;
constexpr std::size_t kKeptWords = std::size_t{1} << 16;

std::int32_t AdvanceOf(const Platform& platform, char32_t code_point) {
  // A tab's width depends on where it stands; line breaks end lines.
  if (code_point == u'\t' || code_point == u'\r' || code_point == u'\n') return 0;
  double advance = 0;
  if (code_point >= 0x10000) {
    advance = platform.AdvanceOf(code_point);
  } else {
    const char16_t mark = MarkFor(static_cast<char16_t>(code_point));
    advance = platform.AdvanceOf(mark != 0 ? mark : code_point);
  }
  return static_cast<std::int32_t>(std::lround(advance * 64));
}

// How far a laid-out slice reaches, the sum of its advances, in 1/64 pixel
// as text engines keep it. (Its natural width may be more: a last glyph
// that overhangs its advance, such as an "f", adds its overhang.)
Width WidthOf(const ShapedText& shaped) {
  return static_cast<Width>(std::llround(shaped.Advance() * 64));
}

}  // namespace

LineLayouts::LineLayouts(const text::TextDocument& document, const Boundaries& boundaries,
                         const Platform& platform)
    : document_(document),
      platform_(platform),
      cuts_(document, boundaries),
      slice_ends_(document, cuts_, boundaries),
      widths_(
          document, geometry_, advances_, cuts_,
          [this](Position from, Position to, Width origin) { return Measure(from, to, origin); }) {}

LineLayouts::~LineLayouts() = default;

void LineLayouts::FontChanged() {
  line_height_ = platform_.LineHeight();
  // A tab at a line's start reaches the first tab stop.
  const Width tab_distance = WidthOf(*platform_.Shape({u"\t"}));
  const Platform& platform = platform_;
  advances_.Reset([&platform](char32_t code_point) { return AdvanceOf(platform, code_point); },
                  tab_distance);
  sliced_.clear();
  word_widths_.clear();
  widths_.Forget();
  MeasureWidestLine();
}

void LineLayouts::SetPreedit(std::u16string text, std::size_t cursor) {
  preedit_ = std::move(text);
  preedit_cursor_ = cursor;
  sliced_.clear();
}

void LineLayouts::MeasureWidestLine() { widest_ = geometry_.WidestLine(document_.Units()); }

void LineLayouts::TextChanged(const text::TextChange& change) {
  sliced_.clear();
  cuts_.TextChanged(change);
  slice_ends_.TextChanged(change);
  widths_.TextChanged(change);
  // Measuring every line again costs a pass over the text: done when the
  // text was set anew (the pass also sums the new buffer's widths), or when
  // text went away from a text small enough; otherwise the lines the change
  // wrote can only widen the widest.
  if (change.new_storage || (change.erased > 0 && document_.Length() < kRemeasureLimit)) {
    MeasureWidestLine();
    return;
  }
  const auto& lines = document_.Lines();
  const Position from = lines.LineStart(lines.LineOf(change.position));
  const Position to = document_.LineEnd(lines.LineOf(change.position + change.written));
  const text::PieceTable& units = document_.Units();
  // A long line's own width is found by its sums; many lines, in one pass.
  widest_ = std::max(widest_, to - from > kWholeLine && lines.LineOf(from) == lines.LineOf(to)
                                  ? geometry_.LineWidth(units, from, to)
                                  : geometry_.WidestLine(units, from, to));
}

Width LineLayouts::Walk(Position from, Position to, Width origin,
                        std::vector<Width>* tab_ends) const {
  const std::u16string original = document_.Read(from, to - from);
  const std::u16string_view text = original;
  Width x = origin;
  for (std::size_t segment = 0;;) {
    const std::size_t tab = std::min(text.find(u'\t', segment), text.size());
    // Nothing is shaped across a tab or a space: a stretch is as wide as
    // its words, each laid out alone, once. A word ends after a space that
    // nothing attaches to.
    for (std::size_t word = segment; word < tab;) {
      std::size_t end = word + 1;
      while (end < tab) {
        const std::size_t space = text.find(u' ', end - 1);
        if (space == std::u16string_view::npos || space + 1 >= tab) {
          end = tab;
          break;
        }
        end = space + 1;
        if (Cuts::IsSpaceCut(text, end)) break;
        ++end;
      }
      x += WordWidth(text.substr(word, end - word));
      word = end;
    }
    if (tab == text.size()) break;
    x = advances_.AfterTab(x);
    if (tab_ends != nullptr) tab_ends->push_back(x);
    segment = tab + 1;
  }
  return x;
}

Width LineLayouts::WordWidth(std::u16string_view word) const {
  if (const auto known = word_widths_.find(word); known != word_widths_.end()) {
    return known->second;
  }
  const std::u16string display = DisplayText(word);
  const Width width = WidthOf(*platform_.Shape({display}));
  if (word.size() <= kKeptWordLength) {
    if (word_widths_.size() >= kKeptWords) word_widths_.clear();
    word_widths_.emplace(word, width);
  }
  return width;
}

Width LineLayouts::Measure(Position from, Position to, Width origin) const {
  return Walk(from, to, origin, nullptr) - origin;
}

std::unique_ptr<ShapedText> LineLayouts::Shape(Position from, Position to, Width origin,
                                               std::u16string_view preedit, std::size_t preedit_at,
                                               bool in_run) const {
  const std::u16string original = document_.Read(from, to - from);
  const std::size_t lead = in_run ? 1 : 0;
  std::u16string display = DisplayText(original);
  if (in_run) {
    // Strong right-to-left characters that draw nothing, so that the ends
    // of a part of a run take the run's direction.
    display.insert(display.begin(), kRightToLeftMark);
    display.push_back(kRightToLeftMark);
  }
  // Each tab is given the stop it reaches in the whole line, which the
  // engine's own stops would find only for a layout at the line's start.
  std::vector<Width> tab_ends;
  if (std::find(original.begin(), original.end(), u'\t') != original.end()) {
    Walk(from, to, origin, &tab_ends);
    for (Width& stop : tab_ends) stop -= origin;
  }
  // Marks in a quieter colour.
  std::vector<std::size_t> marks;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const char16_t unit = original[i];
    if (IsHighSurrogate(unit) && i + 1 < original.size() && IsLowSurrogate(original[i + 1])) {
      ++i;
    } else if (MarkFor(unit) != 0) {
      marks.push_back(i + lead);
    }
  }
  return platform_.Shape({display, tab_ends, marks, preedit, preedit_at + lead});
}

LineLayouts::Slice LineLayouts::MakeSlice(std::size_t line, Position start, Position end) const {
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  Slice slice;
  slice.start = start;
  slice.end = end;
  // Laid out with what decides the order of the characters at its ends:
  // nothing, where a left-to-right letter or the line's end meets them.
  slice.laid_from = slice_ends_.ContextBefore(start, line_start);
  const Position laid_to = slice_ends_.ContextAfter(end, line_end);
  Width origin = slice.laid_from == line_start ? 0 : widths_.XOf(line, slice.laid_from);
  if (slice.laid_from < start) {
    // Placed by where its own text starts, after the text before it as
    // this layout shapes it.
    origin = widths_.XOf(line, start) - Measure(slice.laid_from, start, origin);
  }
  slice.laid_to = laid_to;
  slice.laid_origin = origin;
  slice.layout = Shape(slice.laid_from, laid_to, origin);
  slice.origin = ToPixels(origin);
  slice.clipped = slice.laid_from < start || laid_to > end;
  if (start == line_start) {
    slice.left = -kFar;
  } else {
    slice.left =
        slice.laid_from < start ? std::round(ToPixels(widths_.XOf(line, start))) : slice.origin;
  }
  if (end == line_end) {
    slice.right = kFar;
  } else if (laid_to > end) {
    slice.right = std::round(ToPixels(widths_.XOf(line, end)));
  } else {
    slice.right = slice.origin + slice.layout->NaturalWidth();
  }
  const bool long_line = line_end - line_start > kWholeLine;
  slice.shows_start = start == line_start || !long_line ||
                      !slice_ends_.StartsReversedRun(start, line_start, line_end);
  slice.shows_end =
      end == line_end || (long_line && slice_ends_.StartsReversedRun(end, line_start, line_end));
  return slice;
}

double LineLayouts::RunSliceEdgeX(std::size_t line, Position position, Width mirror) const {
  const Width x = mirror - widths_.XOf(line, position);
  if (document_.Units().At(position - 1) != u' ') return std::round(ToPixels(x));
  const Width space = widths_.XOf(line, position) - widths_.XOf(line, position - 1);
  return std::round(ToPixels(x + space / 2));
}

LineLayouts::Slice LineLayouts::MakeRunSlice(std::size_t line, text::Span run, Position start,
                                             Position end) const {
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  Slice slice;
  slice.start = start;
  slice.end = end;
  // Laid out between two right-to-left marks, which give its neutrals and
  // numbers the levels the run gives them, and with the word before start
  // and the word at end, so that its letters are shaped as in the whole
  // run.
  slice.laid_from = start == run.start ? start : slice_ends_.LettersAround(start, run).start;
  slice.laid_to = end == run.end ? end : slice_ends_.LettersAround(end, run).end;
  slice.in_run = true;
  slice.layout = Shape(slice.laid_from, slice.laid_to, 0, {}, 0, true);
  // The run is drawn reversed: a position's x is the sum of the x of the
  // run's ends less its own, and what is laid out lies between the x of its
  // ends so mirrored.
  const Width run_start_x = widths_.XOf(line, run.start);
  const Width run_end_x = widths_.XOf(line, run.end);
  const Width mirror = run_start_x + run_end_x;
  slice.origin = ToPixels(mirror - widths_.XOf(line, slice.laid_to));
  slice.clipped = true;
  if (end < run.end) {
    slice.left = RunSliceEdgeX(line, end, mirror);
  } else {
    slice.left = run.start == line_start ? -kFar : std::round(ToPixels(run_start_x));
  }
  if (start > run.start) {
    slice.right = RunSliceEdgeX(line, start, mirror);
  } else {
    slice.right = run.end == line_end ? kFar : std::round(ToPixels(run_end_x));
  }
  slice.shows_start = start > run.start || start == line_start ||
                      !slice_ends_.StartsReversedRun(start, line_start, line_end);
  slice.shows_end = end == line_end;
  return slice;
}

LineLayouts::Slice LineLayouts::MakeIslandSlice(std::size_t line, text::Span run, text::Span island,
                                                Position start, Position end) const {
  Slice slice;
  slice.start = start;
  slice.end = end;
  slice.laid_from = start;
  slice.laid_to = end;
  slice.layout = Shape(start, end, 0);
  // The island stands where the run's order puts it, read left to right.
  const Width mirror = widths_.XOf(line, run.start) + widths_.XOf(line, run.end);
  const Width island_left = mirror - widths_.XOf(line, island.end);
  slice.origin = ToPixels(island_left + widths_.XOf(line, start) - widths_.XOf(line, island.start));
  slice.left = slice.origin;
  slice.right = slice.origin + slice.layout->NaturalWidth();
  // The whole line puts the caret at an island's ends with the island.
  slice.shows_start = true;
  slice.shows_end = true;
  return slice;
}

void LineLayouts::AddRunSlices(SlicedLine& sliced, text::Span run, Width left, Width right) const {
  const std::size_t line = sliced.line;
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  const auto near = [&](Width at) {
    return widths_.PositionNear(line, std::max<Width>(0, at)).first;
  };
  // The part of the run in view, found by its mirrored x.
  const Width run_start_x = widths_.XOf(line, run.start);
  const Width run_end_x = widths_.XOf(line, run.end);
  const Width mirror = run_start_x + run_end_x;
  const Position first = right >= run_end_x ? run.start : std::max(run.start, near(mirror - right));
  const Position last = left <= run_start_x ? run.end : std::min(run.end, near(mirror - left) + 1);
  // Between its islands, slices of the run; of each island, what is in view.
  Position at = first;
  bool after_island = false;
  const auto add_run_part = [&](Position to, bool to_island) {
    const Position start = after_island ? at : slice_ends_.RunSliceEndAtOrBefore(at, run);
    const Position end = to_island ? to : slice_ends_.RunSliceEndAtOrAfter(to, run);
    sliced.slices.push_back(MakeRunSlice(line, run, start, std::max(end, start + 1)));
    // An island's end is shown with the island.
    if (after_island) sliced.slices.back().shows_start = false;
  };
  for (const text::Span& island : slice_ends_.IslandsIn(run, first, last, line_start, line_end)) {
    if (at < island.start) add_run_part(island.start, true);
    const Width island_left = mirror - widths_.XOf(line, island.end);
    const Width island_start_x = widths_.XOf(line, island.start);
    const Position from = std::max(island.start, near(island_start_x + left - island_left));
    const Position to = std::min(island.end, near(island_start_x + right - island_left) + 1);
    if (from < to) sliced.slices.push_back(MakeIslandSlice(line, run, island, from, to));
    at = island.end;
    after_island = true;
  }
  if (at < last || sliced.slices.empty()) add_run_part(last, false);
}

LineLayouts::SlicedLine LineLayouts::Slices(std::size_t line, double left, double right) const {
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  SlicedLine sliced{line, left, right, {}};
  if (line_end - line_start <= kWholeLine) {
    sliced.slices.push_back(MakeSlice(line, line_start, line_end));
    sliced.left = -kFar;
    sliced.right = kFar;
    return sliced;
  }
  const auto near = [&](Width at) {
    return widths_.PositionNear(line, std::max<Width>(0, at)).first;
  };
  const Position first = near(ToWidth(left));
  const Position last = std::min(line_end, near(ToWidth(right)) + 1);
  for (Position at = first; sliced.slices.empty() || (at < last && at < line_end);) {
    if (const auto run = slice_ends_.LongRunAt(at, line_start, line_end)) {
      AddRunSlices(sliced, *run, ToWidth(left), ToWidth(right));
      at = run->end;
      continue;
    }
    const Position start =
        sliced.slices.empty() ? slice_ends_.SliceEndAtOrBefore(at, line_start, line_end) : at;
    Position end = slice_ends_.SliceEndAtOrAfter(std::max(last, start + 1), line_start, line_end);
    if (const auto run = slice_ends_.LongRunAt(std::max(last, start + 1) - 1, line_start, line_end);
        run && run->start > start) {
      end = std::min(end, run->start);
    }
    sliced.slices.push_back(MakeSlice(line, start, end));
    at = end;
  }
  AddPreedit(sliced);
  sliced.left = kFar;
  sliced.right = -kFar;
  for (const Slice& slice : sliced.slices) {
    sliced.left = std::min(sliced.left, slice.left);
    sliced.right = std::max(sliced.right, slice.right);
  }
  return sliced;
}

void LineLayouts::AddPreedit(SlicedLine& sliced) const {
  const Position caret = document_.Caret();
  if (preedit_.empty() || document_.Lines().LineOf(caret) != sliced.line) return;
  const Slice* showing = SliceShowing(sliced, caret);
  if (showing == nullptr) return;
  Slice& slice = sliced.slices[static_cast<std::size_t>(showing - sliced.slices.data())];
  slice.layout = Shape(slice.laid_from, slice.laid_to, slice.laid_origin, preedit_,
                       static_cast<std::size_t>(caret - slice.laid_from), slice.in_run);
}

std::size_t LineLayouts::IndexIn(const Slice& slice, Position position) {
  return static_cast<std::size_t>(position - slice.laid_from) + (slice.in_run ? 1 : 0);
}

const LineLayouts::Slice* LineLayouts::SliceShowing(const SlicedLine& sliced, Position position) {
  for (const Slice& slice : sliced.slices) {
    if ((position > slice.start && position < slice.end) ||
        (position == slice.start && slice.shows_start) ||
        (position == slice.end && slice.shows_end)) {
      return &slice;
    }
  }
  return nullptr;
}

const LineLayouts::SlicedLine& LineLayouts::SlicesAt(std::size_t line, double x) const {
  for (const SlicedLine& sliced : sliced_) {
    if (sliced.line == line && sliced.left <= x - reach_ && sliced.right >= x + reach_)
      return sliced;
  }
  SlicedLine sliced = Slices(line, x - 2 * reach_, x + 2 * reach_);
  // The ends are found by the sums of the characters' own widths; where
  // shaping draws a stretch narrower than they say (an emoji and its skin
  // tone, one glyph), the slices may fall short of the viewport's edge, and
  // is widened until it reaches it.
  for (int round = 1; round <= 8 && !(sliced.left <= x - reach_ && sliced.right >= x + reach_);
       ++round) {
    const double more = 2 * reach_ * (1 << round);
    sliced = Slices(line, x - more, x + more);
  }
  if (sliced_.size() > kCachedLines) sliced_.clear();
  sliced_.push_back(std::move(sliced));
  return sliced_.back();
}

double LineLayouts::XOf(Position position) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const auto x_in = [position](const Slice& slice) {
    return slice.origin + slice.layout->XOf(IndexIn(slice, position));
  };
  for (const SlicedLine& sliced : sliced_) {
    if (sliced.line != line) continue;
    if (const Slice* slice = SliceShowing(sliced, position)) return x_in(*slice);
  }
  // Where the line's order puts it: inside a long run, mirrored.
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  double model_x = 0;
  if (line_end - line_start > kWholeLine) {
    model_x = ToPixels(widths_.XOf(line, position));
    const auto run = slice_ends_.LongRunAt(position, line_start, line_end);
    if (run && (position > run->start || run->start == line_start)) {
      const Width mirror = widths_.XOf(line, run->start) + widths_.XOf(line, run->end);
      // In an island or at its ends (the whole line puts the caret there
      // with the island), read left to right where the run puts the island.
      const std::vector<text::Span> islands =
          slice_ends_.IslandsIn(*run, position - 1, position + 1, line_start, line_end);
      const auto island = std::find_if(islands.begin(), islands.end(), [&](text::Span span) {
        return span.start <= position && position <= span.end;
      });
      if (island != islands.end()) {
        model_x = ToPixels(mirror - widths_.XOf(line, island->end) + widths_.XOf(line, position) -
                           widths_.XOf(line, island->start));
      } else {
        model_x = ToPixels(mirror) - model_x;
      }
    }
  }
  const SlicedLine& sliced = SlicesAt(line, model_x);
  const Slice* slice = SliceShowing(sliced, position);
  return slice != nullptr ? x_in(*slice) : model_x;
}

Position LineLayouts::PositionInLine(std::size_t line, double x) const {
  const SlicedLine& sliced = SlicesAt(line, x);
  const Slice* nearest = &sliced.slices.front();
  double distance = kFar;
  for (const Slice& slice : sliced.slices) {
    const double away = x < slice.left ? slice.left - x : x > slice.right ? x - slice.right : 0;
    if (away < distance) {
      nearest = &slice;
      distance = away;
    }
  }
  const auto inside = static_cast<Position>(nearest->layout->IndexAt(x - nearest->origin));
  return std::clamp<Position>(nearest->laid_from + inside - (nearest->in_run ? 1 : 0),
                              nearest->start, nearest->end);
}

void LineLayouts::Draw(Surface& surface, std::size_t line, double left, double top, double x,
                       const Decorations& decorations) const {
  const SlicedLine& sliced = SlicesAt(line, x);
  const text::Span selection = decorations.selection;
  const Position line_end = document_.LineEnd(line);
  for (const Slice& slice : sliced.slices) {
    std::size_t selected_from = 0;
    std::size_t selected_to = 0;
    if (selection.start < slice.laid_to && selection.end > slice.laid_from) {
      selected_from = IndexIn(slice, std::max(selection.start, slice.laid_from));
      selected_to = IndexIn(slice, std::min(selection.end, slice.laid_to));
    }
    const double at = left + slice.origin;
    std::optional<Surface::Clip> clip;
    if (slice.clipped) {
      const double from = std::max(slice.left, x - 4 * reach_);
      const double to = std::min(slice.right, x + 4 * reach_);
      clip = Surface::Clip{left + from, to - from};
    }
    surface.Draw(*slice.layout, at, top, selected_from, selected_to, clip);
    // A selected line break shows as a little selected space after the line.
    if (selection.start <= line_end && selection.end > line_end && slice.end == line_end &&
        !slice.clipped) {
      surface.FillRect(at + slice.layout->NaturalWidth(), top, line_height_ / 3, line_height_,
                       Surface::Fill::kSelection);
    }
  }
  const Position caret = decorations.caret;
  if (!decorations.show_caret || document_.Lines().LineOf(caret) != line) return;
  if (const Slice* slice = SliceShowing(sliced, caret)) {
    std::size_t index = IndexIn(*slice, caret);
    if (!preedit_.empty() && caret == document_.Caret()) index += preedit_cursor_;
    const double caret_x = left + slice->origin + slice->layout->XOf(index);
    surface.FillRect(std::round(caret_x), top, 1, line_height_, Surface::Fill::kCaret);
  }
}

}  // namespace corvuna::textview
