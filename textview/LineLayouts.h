// The text box's lines as laid out on screen: where each position stands,
// which position stands at an x, and drawing a line. Only what is on screen
// is laid out, by the platform's text engine: a short line whole, a long
// one in slices across the viewport, cut where cutting changes nothing
// (SliceEnds) and placed where the whole line would put them (LineWidths),
// so that the slices draw exactly what one layout of the whole line would.
// A slice of a long right-to-left run is placed mirrored, where the run's
// order puts it. Characters that would draw nothing (controls, format
// characters, lone surrogates) are shown as marks; tabs stop where the
// platform's own text boxes stop them. Slices are cached until the text,
// the font or the colours change.
//
// The text is drawn without ligatures (and without kerning), as editors draw
// code: each character then shows as itself, and the width of a stretch of
// characters that do not shape each other is the sum of theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/TextDocument.h"
#include "textview/Cuts.h"
#include "textview/LineWidths.h"
#include "textview/Platform.h"
#include "textview/SliceEnds.h"
#include "textview/TextGeometry.h"

namespace corvuna::textview {

class Boundaries;

class LineLayouts {
 public:
  using Position = text::Position;

  LineLayouts(const text::TextDocument& document, const Boundaries& boundaries,
              const Platform& platform);
  ~LineLayouts();
  LineLayouts(const LineLayouts&) = delete;
  LineLayouts& operator=(const LineLayouts&) = delete;

  // The platform's font changed: every width is measured again.
  void FontChanged();
  double LineHeight() const { return line_height_; }
  // The platform's colours changed: what is laid out is laid out again.
  void ColoursChanged() { sliced_.clear(); }
  // How far to either side of the viewport a slice reaches: its width.
  void SetReach(double pixels) { reach_ = pixels; }
  // What an input method composes at the caret, drawn there, not yet text;
  // the caret stands cursor units into it.
  void SetPreedit(std::u16string text, std::size_t cursor);
  const std::u16string& Preedit() const { return preedit_; }

  // Keeps the widest line up to date and forgets what the change made stale.
  void TextChanged(const text::TextChange& change);

  // The widest line's width, in pixels.
  std::int64_t WidestLine() const { return (widest_ + 63) / 64; }
  // The x of position, from its line's start.
  double XOf(Position position) const;
  // The position in line nearest to x, between characters.
  Position PositionInLine(std::size_t line, double x) const;

  struct Decorations {
    text::Span selection;
    bool show_caret = false;
    Position caret = 0;  // where: the document's caret, or where a drag would drop
  };
  // Draws the part of line that a viewport around x shows, the line's
  // start at left, its top at top.
  void Draw(Surface& surface, std::size_t line, double left, double top, double x,
            const Decorations& decorations) const;

 private:
  // A line, or a part of a long line, laid out. A part of a long
  // right-to-left run is laid out with a letter of its run on either side,
  // so that the spaces at its ends take the run's direction, and drawn
  // clipped to the middle of those spaces.
  struct Slice {
    Position start = 0;  // of the text it shows
    Position end = 0;
    Position laid_from = 0;  // where its layout's text starts: start, or before
    Position laid_to = 0;    // and where it ends: end, or after
    Width laid_origin = 0;   // where the layout's tabs were stopped from
    double origin = 0;       // its layout's left edge, from the line's start
    double left = 0;         // what of it is drawn, from the line's start
    double right = 0;
    bool clipped = false;
    // Which of its ends it draws the caret at: a cut's two slices both hold
    // it, and the whole line puts it with the text after it, but with the
    // text before a right-to-left run.
    bool shows_start = true;
    bool shows_end = false;
    // Laid out between two right-to-left marks (a part of a long run),
    // which give its ends the run's direction: its units then stand one on.
    bool in_run = false;
    std::unique_ptr<ShapedText> layout;
  };
  // The slices that draw a line across the part from left to right.
  struct SlicedLine {
    std::size_t line = 0;
    double left = 0;
    double right = 0;
    std::vector<Slice> slices;
  };

  // The slices of line covering x (pixels from the line's start) and the
  // viewport around it, from the cache when they are there.
  const SlicedLine& SlicesAt(std::size_t line, double x) const;
  SlicedLine Slices(std::size_t line, double left, double right) const;
  // Lays out [start, end), drawn where the line's order puts it.
  Slice MakeSlice(std::size_t line, Position start, Position end) const;
  // Lays out [start, end) of run, a long right-to-left run, mirrored.
  Slice MakeRunSlice(std::size_t line, text::Span run, Position start, Position end) const;
  // Lays out [start, end) of island, a long stretch of numbers in run, left
  // to right where the run's order puts the island.
  Slice MakeIslandSlice(std::size_t line, text::Span run, text::Span island, Position start,
                        Position end) const;
  // Adds the slices that draw what of run lies between left and right.
  void AddRunSlices(SlicedLine& sliced, text::Span run, Width left, Width right) const;
  // The layout of [from, to) as drawn, its marks in their colour and its
  // tab stops where the whole line's would be for a start at origin, with
  // preedit shown at preedit_at where it is given; a part of a long run
  // between two right-to-left marks.
  std::unique_ptr<ShapedText> Shape(Position from, Position to, Width origin,
                                    std::u16string_view preedit = {}, std::size_t preedit_at = 0,
                                    bool in_run = false) const;
  // Where position stands in slice's layout.
  static std::size_t IndexIn(const Slice& slice, Position position);
  // Where a run slice is cut at position: the middle of the space before
  // it, in whole pixels, where mirror is the sum of the run's ends' x.
  double RunSliceEdgeX(std::size_t line, Position position, Width mirror) const;
  // The slice of sliced that draws position; nullptr when none does.
  static const Slice* SliceShowing(const SlicedLine& sliced, Position position);
  void AddPreedit(SlicedLine& sliced) const;
  // The width of [from, to), a stretch between cuts, laid out from origin.
  Width Measure(Position from, Position to, Width origin) const;
  // The x where [from, to), laid out from origin, ends, and where each of
  // its tabs does.
  Width Walk(Position from, Position to, Width origin, std::vector<Width>* tab_ends) const;
  // The width of a word laid out alone, from those kept when it is there.
  Width WordWidth(std::u16string_view word) const;
  void MeasureWidestLine();

  const text::TextDocument& document_;
  const Platform& platform_;
  AdvanceTable advances_;
  mutable TextGeometry geometry_{advances_};
  Cuts cuts_;
  SliceEnds slice_ends_;
  mutable LineWidths widths_;
  double line_height_ = 0;
  double reach_ = 64;
  Width widest_ = 0;
  std::u16string preedit_;
  std::size_t preedit_cursor_ = 0;
  mutable std::vector<SlicedLine> sliced_;
  // Words as wide as they are laid out alone, for the font.
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view word) const {
      return std::hash<std::u16string_view>{}(word);
    }
  };
  mutable std::unordered_map<std::u16string, Width, WordHash, std::equal_to<>> word_widths_;
};

}  // namespace corvuna::textview
