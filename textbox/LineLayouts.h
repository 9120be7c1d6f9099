// The text box's lines as laid out on screen: where each position stands,
// which position stands at an x, and drawing a line. Only what is on screen
// is laid out: a short line whole, a long one in a slice around the
// viewport, cut where cutting changes nothing (Cuts) and placed where the
// whole line would put it (LineWidths), so that a slice draws exactly what
// one layout of the whole line would. Characters that would draw nothing
// (controls, format characters, lone surrogates) are shown as marks; tabs
// stop at the tab stops of Qt's own text boxes. Slices are cached until the
// text, the font or the colours change.
//
// The text is drawn without ligatures (and without kerning), as editors draw
// code: each character then shows as itself, and the width of a stretch of
// characters that do not shape each other is the sum of theirs.
#pragma once

#include <QBrush>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "text/TextDocument.h"
#include "text/TextGeometry.h"
#include "textbox/Cuts.h"
#include "textbox/LineWidths.h"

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
  void Forget() { slices_.clear(); }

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
  // A line, or the part of a long line around the viewport, laid out.
  struct Slice {
    std::size_t line = 0;
    Position start = 0;  // of the text laid out
    Position end = 0;
    qreal origin = 0;  // its x from the line's start, in pixels
    std::unique_ptr<QTextLayout> layout;
  };

  // The slice of line covering x (pixels from the line's start) and the
  // viewport around it, from the cache when it is there.
  const Slice& SliceOf(std::size_t line, qreal x) const;
  Slice MakeSlice(std::size_t line, Position start, Position end) const;
  // A layout of [start, end) as drawn, its tab stops where the whole
  // line's would be for a start at origin (1/64 pixel), not laid out yet.
  std::unique_ptr<QTextLayout> Layout(Position start, Position end, text::Width origin) const;
  // The width of [from, to), a stretch between cuts, laid out from origin.
  text::Width Measure(Position from, Position to, text::Width origin) const;
  void MeasureWidestLine();

  const text::TextDocument& document_;
  text::AdvanceTable advances_;
  mutable text::TextGeometry geometry_{advances_};
  Cuts cuts_;
  mutable LineWidths widths_;
  QFont font_;
  QBrush mark_brush_;
  qreal line_height_ = 0;
  qreal tab_scale_ = 1;  // the device's scale of tab stops, as Qt applies it
  qreal reach_ = 64;
  text::Width widest_ = 0;
  QString preedit_;
  int preedit_cursor_ = 0;
  mutable std::vector<Slice> slices_;
};

}  // namespace corvuna
