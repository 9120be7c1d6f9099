/*
 * Does the measuring, shaping, boundary finding, painting and scrolling of a text view with Qt.
 * SetFont comes first: it sets the font, metrics, line height and tab scale that AdvanceOf and
 * Shape work from. Shape turns a request into a QTextLayout of one line, held by a QtShapedText;
 * positions are read from that line and QtSurface::Draw paints the same object, so what is
 * measured is what is drawn. QtScrollArea passes values to and from the scroll bars of the area it
 * is given.
 */
#include "textbox/QtPlatform.h"

#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/QtText.h"

namespace corvuna {
namespace {

using textview::Boundary;
using textview::BoundaryKind;
using textview::ShapedText;

// The distance between tab stops that Qt uses when none is set, before it
// scales it for the screen.
constexpr double kQtTabStop = 80;

// Shared by SetFont's tab and by Shape, so that both are laid out by the same rules. The direction
// is fixed, or a line that begins with right-to-left text would be ordered from the right;
// trailing spaces count towards the line's natural width.
QTextOption LineOption() {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  return option;
}

// Lays layout out on one line of any length.
void LayOutOneLine(QTextLayout& layout) {
  // Options, formats and preedit text must be set before this runs, since the line is made from
  // them.
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setNumColumns(std::numeric_limits<int>::max() / 2);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

class QtShapedText final : public ShapedText {
 public:
  QtShapedText(const QString& text, const QFont& font) : layout_(text, font) {}

  QTextLayout& Layout() { return layout_; }
  const QTextLayout& Layout() const { return layout_; }

  // The advance is where the next text would start; the natural width may be more, when the last
  // glyph overhangs its advance.
  double Advance() const override { return layout_.lineAt(0).horizontalAdvance(); }
  double NaturalWidth() const override { return layout_.lineAt(0).naturalTextWidth(); }
  double XOf(std::size_t index) const override {
    return layout_.lineAt(0).cursorToX(static_cast<int>(index));
  }
  std::size_t IndexAt(double x) const override {
    const int index = layout_.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
    // A negative index would turn into a huge one in the unsigned type.
    return static_cast<std::size_t>(std::max(index, 0));
  }

 private:
  QTextLayout layout_;
};

// Scroll bars two thirds as thick as the platform's own.
class SmallScrollBars : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    // Only the thickness changes: 21 becomes 14, while 9 would become 6 and is held at 8.
    return metric == PM_ScrollBarExtent ? std::max(size * 2 / 3, 8) : size;
  }
};

QTextBoundaryFinder::BoundaryType FinderType(BoundaryKind kind) {
  switch (kind) {
    case BoundaryKind::kWord:
      return QTextBoundaryFinder::Word;
    case BoundaryKind::kSentence:
      return QTextBoundaryFinder::Sentence;
    case BoundaryKind::kGrapheme:
      break;
  }
  return QTextBoundaryFinder::Grapheme;
}

}  // namespace

void QtPlatform::SetFont(const QFont& font) {
  font_ = font;
  // Without kerning, a character's advance does not depend on its neighbours, so advances can be
  // summed.
  font_.setKerning(false);
  // 100 percent leaves the widths as they are; having a letter spacing set at all is what keeps Qt
  // from forming ligatures.
  font_.setLetterSpacing(QFont::PercentageSpacing, 100);
  metrics_ = QFontMetricsF(font_);
  line_height_ = std::ceil(metrics_.height());
  // A tab at a line's start reaches the first tab stop: Qt's stops, scaled.
  QTextLayout tab(QStringLiteral("\t"), font_);
  tab.setTextOption(LineOption());
  LayOutOneLine(tab);
  // Widths are whole numbers of 1/64 pixel: a tab of 80 pixels is 5120.
  const auto tab_distance =
      static_cast<textview::Width>(std::llround(tab.lineAt(0).horizontalAdvance() * 64));
  // A tab that measures 120 pixels gives a scale of 1.5.
  tab_scale_ = textview::ToPixels(tab_distance) / kQtTabStop;
}

double QtPlatform::AdvanceOf(char32_t c) const {
  // Above 0xFFFF a character takes two UTF-16 units, which one QChar cannot hold.
  if (c >= 0x10000) return metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
  return metrics_.horizontalAdvance(QChar(static_cast<char16_t>(c)));
}

std::unique_ptr<ShapedText> QtPlatform::Shape(const textview::ShapeRequest& request) const {
  auto shaped = std::make_unique<QtShapedText>(ToQString(request.display), font_);
  QTextLayout& layout = shaped->Layout();
  QTextOption option = LineOption();
  // With no stops given, Qt's own evenly spaced ones apply.
  if (!request.tab_ends.empty()) {
    QList<qreal> stops;
    for (const textview::Width stop : request.tab_ends) {
      // Qt multiplies the stops by its scale, so they are divided by it here: at a scale of 1.5, a
      // stop meant for 120 pixels is passed as 80.
      stops.append(textview::ToPixels(stop) / tab_scale_);
    }
    option.setTabArray(stops);
  }
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const std::size_t mark : request.marks) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(mark);
    range.length = 1;
    range.format.setForeground(mark_brush_);
    formats.append(range);
  }
  if (!request.preedit.empty()) {
    const int at = static_cast<int>(request.preedit_at);
    // The composed text is laid out at this index without becoming part of the layout's own text.
    layout.setPreeditArea(at, ToQString(request.preedit));
    QTextLayout::FormatRange underline;
    underline.start = at;
    underline.length = static_cast<int>(request.preedit.size());
    underline.format.setFontUnderline(true);
    formats.append(underline);
  }
  layout.setFormats(formats);
  LayOutOneLine(layout);
  return shaped;
}

std::vector<Boundary> QtPlatform::Boundaries(BoundaryKind kind, std::u16string_view text) const {
  const QString window = ToQString(text);
  QTextBoundaryFinder finder(FinderType(kind), window);
  // Reads the finder where it stands, so it must be called before the finder moves on. For words
  // in "ab cd", 0 and 3 start an item, while 2 and 5 only end one.
  const auto starts_item = [&finder] {
    return (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) != 0;
  };
  std::vector<Boundary> boundaries;
  // toNextBoundary only finds boundaries further on, so the one at 0 is asked for separately. The
  // loop ends at -1, when none is left.
  if (finder.isAtBoundary()) boundaries.push_back({0, starts_item()});
  for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
    boundaries.push_back({static_cast<std::size_t>(at), starts_item()});
  }
  return boundaries;
}

void QtSurface::Draw(const ShapedText& text, double x, double y, std::size_t from, std::size_t to,
                     std::optional<Clip> clip) {
  // The cast relies on text having come from QtPlatform::Shape.
  const QTextLayout& layout = static_cast<const QtShapedText&>(text).Layout();
  QList<QTextLayout::FormatRange> selections;
  // An empty or reversed range paints no selection.
  if (from < to) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(from);
    range.length = static_cast<int>(to - from);
    range.format.setBackground(highlight_);
    range.format.setForeground(highlighted_text_);
    selections.append(range);
  }
  if (!clip) {
    layout.draw(&painter_, QPointF(x, y), selections);
    return;
  }
  painter_.save();
  // Only the sides are meant to cut: the clip has a spare line height above and below, so with y
  // at 100 and lines of 20 it runs from 80 to 160 minus one line, that is 140. Intersecting keeps
  // the clip the painter already had.
  painter_.setClipRect(QRectF(clip->left, y - line_height_, clip->width, 3 * line_height_),
                       Qt::IntersectClip);
  layout.draw(&painter_, QPointF(x, y), selections);
  painter_.restore();
}

void QtSurface::FillRect(double left, double top, double width, double height, Fill fill) {
  painter_.fillRect(QRectF(left, top, width, height), fill == Fill::kCaret ? caret_ : highlight_);
}

QtScrollArea::QtScrollArea(QAbstractScrollArea& area) : area_(area) {
  auto* small = new SmallScrollBars;
  // setStyle does not take ownership, so the area is made the parent and deletes the style that
  // both bars share.
  small->setParent(&area_);
  area_.horizontalScrollBar()->setStyle(small);
  area_.verticalScrollBar()->setStyle(small);
}

int QtScrollArea::ViewWidth() const { return area_.viewport()->width(); }

int QtScrollArea::ViewHeight() const { return area_.viewport()->height(); }

int QtScrollArea::VerticalValue() const { return area_.verticalScrollBar()->value(); }

void QtScrollArea::SetVerticalValue(int value) { area_.verticalScrollBar()->setValue(value); }

void QtScrollArea::SetVerticalRange(int maximum, int page, int step) {
  QScrollBar* vertical = area_.verticalScrollBar();
  // Setting the range also pulls the current value into it: a value of 300 becomes 200 when the
  // maximum drops to 200.
  vertical->setRange(0, maximum);
  vertical->setPageStep(page);
  vertical->setSingleStep(step);
}

int QtScrollArea::HorizontalValue() const { return area_.horizontalScrollBar()->value(); }

int QtScrollArea::HorizontalMaximum() const { return area_.horizontalScrollBar()->maximum(); }

void QtScrollArea::SetHorizontal(int maximum, int page, int step, int value) {
  QScrollBar* bar = area_.horizontalScrollBar();
  // The range goes before the value, which is clamped to it: going from a maximum of 100 to 500, a
  // value of 300 set first would stop at 100.
  bar->setRange(0, maximum);
  bar->setPageStep(page);
  bar->setSingleStep(step);
  bar->setValue(value);
}

}  // namespace corvuna
