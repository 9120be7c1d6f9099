// The text view's platform on Qt (textview/Platform.h): slices laid out and
// hit-tested by QTextLayout and drawn by QPainter, characters measured by
// QFontMetricsF, graphemes, words and sentences found by
// QTextBoundaryFinder; and the box's scroll bars as the viewport asks for
// them.
#pragma once

#include <QAbstractScrollArea>
#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <memory>
#include <vector>

#include "textview/Platform.h"
#include "textview/Viewport.h"

class QPainter;

namespace corvuna {

class QtPlatform final : public textview::Platform {
 public:
  QtPlatform() : metrics_(font_) {}

  // The font the text is drawn in, without kerning and without ligatures
  // (Qt forms none with letter spacing set); the scripts that need their
  // shapes joined still get them.
  void SetFont(const QFont& font);
  const QFont& Font() const { return font_; }
  // The colour of the marks that stand for characters that draw nothing.
  void SetMarkBrush(const QBrush& brush) { mark_brush_ = brush; }

  double LineHeight() const override { return line_height_; }
  double AdvanceOf(char32_t c) const override;
  std::unique_ptr<textview::ShapedText> Shape(const textview::ShapeRequest& request) const override;
  std::vector<textview::Boundary> Boundaries(textview::BoundaryKind kind,
                                             std::u16string_view text) const override;

 private:
  QFont font_;
  QFontMetricsF metrics_;
  QBrush mark_brush_;
  double line_height_ = 0;
  double tab_scale_ = 1;  // the device's scale of tab stops, as Qt applies it
};

// One paint of a box, in its palette's colours.
class QtSurface final : public textview::Surface {
 public:
  QtSurface(QPainter& painter, const QBrush& highlight, const QBrush& highlighted_text,
            const QBrush& caret, double line_height)
      : painter_(painter),
        highlight_(highlight),
        highlighted_text_(highlighted_text),
        caret_(caret),
        line_height_(line_height) {}

  void Draw(const textview::ShapedText& text, double x, double y, std::size_t from, std::size_t to,
            std::optional<Clip> clip) override;
  void FillRect(double left, double top, double width, double height, Fill fill) override;

 private:
  QPainter& painter_;
  QBrush highlight_;
  QBrush highlighted_text_;
  QBrush caret_;
  double line_height_;
};

// A QAbstractScrollArea's viewport and scroll bars, as the view's viewport
// asks for them; the bars two thirds as thick as the style's, as a text
// box's are.
class QtScrollArea final : public textview::ScrollArea {
 public:
  explicit QtScrollArea(QAbstractScrollArea& area);

  int ViewWidth() const override;
  int ViewHeight() const override;
  int VerticalValue() const override;
  void SetVerticalValue(int value) override;
  void SetVerticalRange(int maximum, int page, int step) override;
  int HorizontalValue() const override;
  int HorizontalMaximum() const override;
  void SetHorizontal(int maximum, int page, int step, int value) override;

 private:
  QAbstractScrollArea& area_;
};

}  // namespace corvuna
