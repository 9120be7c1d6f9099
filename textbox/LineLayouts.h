// The text box's lines as laid out on screen: where each position stands,
// which position stands at an x, and drawing a line. Only what is on screen
// is laid out: a short line whole, a long one in slices across the
// viewport, cut where cutting changes nothing (SliceCuts) and placed where
// the whole line would put them (LineWidths), so that the slices draw
// exactly what one layout of the whole line would. A slice of a long
// right-to-left run is placed mirrored, where the run's order puts it.
// Characters that would draw nothing (controls, format characters, lone
// surrogates) are shown as marks; tabs stop at the tab stops of Qt's own
// text boxes. Slices are cached until the text, the font or the colours
// change.
//
// The text is drawn without ligatures (and without kerning), as editors draw
// code: each character then shows as itself, and the width of a stretch of
// characters that do not shape each other is the sum of theirs.
#pragma once

#include <QBrush>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/TextDocument.h"
#include "text/TextGeometry.h"
#include "textbox/Cuts.h"
#include "textbox/LineWidths.h"
#include "textbox/SliceCuts.h"

class QPainter;

namespace corvuna {

class Boundaries;

class LineLayouts {
 public:
  using Position = text::Position;

  LineLayouts(const text::TextDocument& document, const Boundaries& boundaries);
  ~LineLayouts();
  LineLayouts(const LineLayouts&) = delete;
  LineLayouts& operator=(const LineLayouts&) = delete;

  // The font the text is drawn in: every width is measured again.
  void SetFont(const QFont& font);
  const QFont& Font() const { return font_; }
  qreal LineHeight() const { return line_height_; }
  // The colour of the marks that stand for characters that draw nothing.
  void SetMarkBrush(const QBrush& brush);
  // How far to either side of the viewport a slice reaches: its width.
  void SetReach(qreal pixels) { reach_ = pixels; }
  // What an input method composes at the caret, drawn there, not yet text.
  void SetPreedit(const QString& text, int cursor);
  const QString& Preedit() const { return preedit_; }

  // Keeps the widest line up to date and forgets what the change made stale.
  void TextChanged(const text::TextChange& change);

  // The widest line's width, in pixels.
  qint64 WidestLine() const { return (widest_ + 63) / 64; }
  // The x of position, from its line's start.
  qreal XOf(Position position) const;
  // The position in line nearest to x, between characters.
  Position PositionInLine(std::size_t line, qreal x) const;

  struct Decorations {
    text::Span selection;
    QBrush highlight;
    QBrush highlighted_text;
    bool show_caret = false;
    Position caret = 0;  // where: the document's caret, or where a drag would drop
    QBrush caret_brush;
  };
  // Draws the part of line that a viewport around x shows, the line's
  // start at origin.
  void Draw(QPainter& painter, std::size_t line, QPointF origin, qreal x,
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
    qreal origin = 0;        // its layout's left edge, from the line's start
    qreal left = 0;          // what of it is drawn, from the line's start
    qreal right = 0;
    bool clipped = false;
    // Which of its ends it draws the caret at: a cut's two slices both hold
    // it, and the whole line puts it with the text after it, but with the
    // text before a right-to-left run.
    bool shows_start = true;
    bool shows_end = false;
    std::unique_ptr<QTextLayout> layout;
  };
  // The slices that draw a line across the part from left to right.
  struct View {
    std::size_t line = 0;
    qreal left = 0;
    qreal right = 0;
    std::vector<Slice> slices;
  };

  // The slices of line covering x (pixels from the line's start) and the
  // viewport around it, from the cache when they are there.
  const View& ViewOf(std::size_t line, qreal x) const;
  View MakeView(std::size_t line, qreal left, qreal right) const;
  // Lays out [start, end), drawn where the line's order puts it.
  Slice MakeSlice(std::size_t line, Position start, Position end) const;
  // Lays out [start, end) of run, a long right-to-left run, mirrored.
  Slice MakeRunSlice(std::size_t line, text::Span run, Position start, Position end) const;
  // The layout of [from, to) with its marks in their colour.
  std::unique_ptr<QTextLayout> MarkedLayout(Position from, Position to, text::Width origin) const;
  // Where a run slice is cut at position: the middle of the space before
  // it, in whole pixels, where mirror is the sum of the run's ends' x.
  qreal RunCutX(std::size_t line, Position position, text::Width mirror) const;
  // The slice of view that draws position; nullptr when none does.
  static const Slice* SliceShowing(const View& view, Position position);
  void AddPreedit(View& view) const;
  // A layout of [start, end) as drawn, its tab stops where the whole
  // line's would be for a start at origin (1/64 pixel), not laid out yet.
  std::unique_ptr<QTextLayout> Layout(Position start, Position end, text::Width origin) const;
  // The width of [from, to), a stretch between cuts, laid out from origin.
  text::Width Measure(Position from, Position to, text::Width origin) const;
  // The x where [from, to), laid out from origin, ends, and where each of
  // its tabs does.
  text::Width Walk(Position from, Position to, text::Width origin,
                   std::vector<text::Width>* tab_ends) const;
  // The width of a word laid out alone, from those kept when it is there.
  text::Width WordWidth(std::u16string_view word) const;
  void MeasureWidestLine();

  const text::TextDocument& document_;
  text::AdvanceTable advances_;
  mutable text::TextGeometry geometry_{advances_};
  Cuts cuts_;
  SliceCuts slice_cuts_;
  mutable LineWidths widths_;
  QFont font_;
  QBrush mark_brush_;
  qreal line_height_ = 0;
  qreal tab_scale_ = 1;  // the device's scale of tab stops, as Qt applies it
  qreal reach_ = 64;
  text::Width widest_ = 0;
  QString preedit_;
  int preedit_cursor_ = 0;
  mutable std::vector<View> views_;
  // Words as wide as they are laid out alone, for the font.
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view word) const {
      return std::hash<std::u16string_view>{}(word);
    }
  };
  mutable std::unordered_map<std::u16string, text::Width, WordHash, std::equal_to<>> word_widths_;
};

}  // namespace corvuna
