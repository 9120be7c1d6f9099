#include "textbox/LineLayouts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <limits>

#include "textbox/Boundaries.h"
#include "textbox/DisplayText.h"

namespace corvuna {
namespace {

using text::Position;

// Lines up to this many units are laid out whole; longer ones in slices.
constexpr Position kWholeLine = 2048;
// Below this length the widest line is measured again after text goes away.
constexpr Position kRemeasureLimit = Position{1} << 22;
// The distance between tab stops that Qt uses when none is set, before it
// scales it for the screen.
constexpr qreal kQtTabStop = 80;
// Slices kept at most; the cache starts over beyond.
constexpr std::size_t kCachedSlices = 64;

std::int32_t AdvanceOf(const QFontMetricsF& metrics, char32_t code_point) {
  // A tab's width depends on where it stands; line breaks end lines.
  if (code_point == u'\t' || code_point == u'\r' || code_point == u'\n') return 0;
  qreal advance = 0;
  if (code_point >= 0x10000) {
    advance = metrics.horizontalAdvance(QString::fromUcs4(&code_point, 1));
  } else {
    const char16_t mark = MarkFor(static_cast<char16_t>(code_point));
    advance =
        metrics.horizontalAdvance(QChar(mark != 0 ? mark : static_cast<char16_t>(code_point)));
  }
  return static_cast<std::int32_t>(std::lround(advance * 64));
}

qreal ToPixels(text::Width width) { return static_cast<qreal>(width) / 64; }
text::Width ToWidth(qreal pixels) { return static_cast<text::Width>(std::floor(pixels * 64)); }

// How far a laid-out line reaches, to the x after its last character, in
// 1/64 pixel as Qt keeps it. (Its natural width may be more: a last glyph
// that overhangs its advance, such as an "f", adds its overhang.)
text::Width WidthOf(const QTextLine& line) {
  return static_cast<text::Width>(std::llround(line.cursorToX(line.textLength()) * 64));
}

// Lays layout out on one line of any length.
void LayOutOneLine(QTextLayout& layout) {
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setNumColumns(std::numeric_limits<int>::max() / 2);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

QTextOption LineOption() {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  return option;
}

}  // namespace

LineLayouts::LineLayouts(const text::TextDocument& document, const Boundaries& boundaries)
    : document_(document),
      cuts_(document, boundaries),
      widths_(document, geometry_, advances_, cuts_,
              [this](Position from, Position to, text::Width origin) {
                return Measure(from, to, origin);
              }) {}

LineLayouts::~LineLayouts() = default;

void LineLayouts::SetFont(const QFont& font) {
  font_ = font;
  // No kerning, and no ligatures (Qt forms none with letter spacing set);
  // the scripts that need their shapes joined still get them.
  font_.setKerning(false);
  font_.setLetterSpacing(QFont::PercentageSpacing, 100);
  const QFontMetricsF metrics(font_);
  line_height_ = std::ceil(metrics.height());
  // A tab at a line's start reaches the first tab stop.
  QTextLayout tab(QStringLiteral("\t"), font_);
  tab.setTextOption(LineOption());
  LayOutOneLine(tab);
  const text::Width tab_distance = WidthOf(tab.lineAt(0));
  tab_scale_ = ToPixels(tab_distance) / kQtTabStop;
  advances_.Reset([metrics](char32_t code_point) { return AdvanceOf(metrics, code_point); },
                  tab_distance);
  slices_.clear();
  widths_.Forget();
  MeasureWidestLine();
}

void LineLayouts::SetMarkBrush(const QBrush& brush) {
  mark_brush_ = brush;
  slices_.clear();
}

void LineLayouts::SetPreedit(const QString& text, int cursor) {
  preedit_ = text;
  preedit_cursor_ = cursor;
  slices_.clear();
}

void LineLayouts::MeasureWidestLine() { widest_ = geometry_.WidestLine(document_.Units()); }

void LineLayouts::TextChanged(const text::TextChange& change) {
  slices_.clear();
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

std::unique_ptr<QTextLayout> LineLayouts::Layout(Position start, Position end,
                                                 text::Width origin) const {
  const std::u16string original = document_.Read(start, end - start);
  auto layout = std::make_unique<QTextLayout>(DisplayText(original), font_);
  QTextOption option = LineOption();
  // Qt places tab stops from where a layout starts; a slice's are placed
  // where the whole line's stand.
  const text::Width tab = advances_.TabDistance();
  const auto tabs = std::count(original.begin(), original.end(), u'\t');
  if (origin % tab != 0 && tabs > 0) {
    const text::Width reach =
        geometry_.AdvanceSum(document_.Units(), start, end) + (tabs + 1) * tab;
    QList<qreal> stops;
    for (text::Width stop = tab - origin % tab; stop <= reach; stop += tab) {
      stops.append(ToPixels(stop) / tab_scale_);
    }
    option.setTabArray(stops);
  }
  layout->setTextOption(option);
  return layout;
}

text::Width LineLayouts::Measure(Position from, Position to, text::Width origin) const {
  const std::unique_ptr<QTextLayout> layout = Layout(from, to, origin);
  LayOutOneLine(*layout);
  return WidthOf(layout->lineAt(0));
}

LineLayouts::Slice LineLayouts::MakeSlice(std::size_t line, Position start, Position end) const {
  const Position line_start = document_.Lines().LineStart(line);
  const text::Width origin = start == line_start ? 0 : widths_.XOf(line, start);
  std::unique_ptr<QTextLayout> layout = Layout(start, end, origin);
  // Marks in a quieter colour; what an input method composes at the caret.
  const std::u16string original = document_.Read(start, end - start);
  QList<QTextLayout::FormatRange> formats;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const char16_t unit = original[i];
    if (QChar::isHighSurrogate(unit) && i + 1 < original.size() &&
        QChar::isLowSurrogate(original[i + 1])) {
      ++i;
    } else if (MarkFor(unit) != 0) {
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(i);
      range.length = 1;
      range.format.setForeground(mark_brush_);
      formats.append(range);
    }
  }
  const Position caret = document_.Caret();
  if (!preedit_.isEmpty() && caret >= start && caret <= end &&
      line == document_.Lines().LineOf(caret)) {
    const int at = static_cast<int>(caret - start);
    layout->setPreeditArea(at, preedit_);
    QTextLayout::FormatRange underline;
    underline.start = at;
    underline.length = static_cast<int>(preedit_.size());
    underline.format.setFontUnderline(true);
    formats.append(underline);
  }
  layout->setFormats(formats);
  LayOutOneLine(*layout);
  return {line, start, end, ToPixels(origin), std::move(layout)};
}

const LineLayouts::Slice& LineLayouts::SliceOf(std::size_t line, qreal x) const {
  const auto& lines = document_.Lines();
  const Position line_start = lines.LineStart(line);
  const Position line_end = document_.LineEnd(line);
  // Whether a slice reaches as far as the viewport around x on each side.
  const auto reaches_left = [&](const Slice& slice) {
    return slice.start == line_start || slice.origin <= x - reach_;
  };
  const auto reaches_right = [&](const Slice& slice) {
    return slice.end == line_end ||
           slice.origin + slice.layout->lineAt(0).naturalTextWidth() >= x + reach_;
  };
  for (const Slice& slice : slices_) {
    if (slice.line == line && reaches_left(slice) && reaches_right(slice)) return slice;
  }
  Position start = line_start;
  Position end = line_end;
  if (line_end - line_start > kWholeLine) {
    const auto near = [&](qreal at) {
      return widths_.PositionNear(line, ToWidth(std::max<qreal>(0, at))).first;
    };
    start = cuts_.CutAtOrBefore(near(x - 2 * reach_), line_start, line_end);
    end = cuts_.CutAtOrAfter(near(x + 2 * reach_), line_start, line_end);
  }
  Slice slice = MakeSlice(line, start, end);
  // The ends are found by the sums of the characters' own widths; where
  // shaping draws a stretch narrower than they say (an emoji and its skin
  // tone, one glyph), the slice may fall short of the viewport's edge, and
  // is widened until it reaches it.
  for (int round = 0; round < 8 && !(reaches_left(slice) && reaches_right(slice)); ++round) {
    const Position length = std::max<Position>(end - start, 256);
    if (!reaches_right(slice)) end = cuts_.CutAtOrAfter(end + length, line_start, line_end);
    if (!reaches_left(slice)) start = cuts_.CutAtOrBefore(start - length, line_start, line_end);
    slice = MakeSlice(line, start, end);
  }
  if (slices_.size() > kCachedSlices) slices_.clear();
  slices_.push_back(std::move(slice));
  return slices_.back();
}

qreal LineLayouts::XOf(Position position) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const Position line_start = document_.Lines().LineStart(line);
  qreal model_x = 0;
  if (document_.LineEnd(line) - line_start > kWholeLine) {
    model_x = ToPixels(widths_.XOf(line, position));
  }
  const Slice& slice = SliceOf(line, model_x);
  const Position inside = std::clamp(position, slice.start, slice.end) - slice.start;
  return slice.origin + slice.layout->lineAt(0).cursorToX(static_cast<int>(inside));
}

Position LineLayouts::PositionInLine(std::size_t line, qreal x) const {
  const Slice& slice = SliceOf(line, x);
  const QTextLine text_line = slice.layout->lineAt(0);
  const int inside = text_line.xToCursor(x - slice.origin, QTextLine::CursorBetweenCharacters);
  return std::clamp<Position>(slice.start + inside, slice.start, slice.end);
}

void LineLayouts::Draw(QPainter& painter, std::size_t line, QPointF origin, qreal x,
                       const Decorations& decorations) const {
  const Slice& slice = SliceOf(line, x);
  const text::Span selection = decorations.selection;
  QList<QTextLayout::FormatRange> selections;
  if (selection.start < slice.end && selection.end > slice.start) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(std::max(selection.start, slice.start) - slice.start);
    range.length = static_cast<int>(std::min(selection.end, slice.end) - slice.start) - range.start;
    range.format.setBackground(decorations.highlight);
    range.format.setForeground(decorations.highlighted_text);
    selections.append(range);
  }
  const QTextLine text_line = slice.layout->lineAt(0);
  const QPointF at(origin.x() + slice.origin, origin.y());
  slice.layout->draw(&painter, at, selections);
  // A selected line break shows as a little selected space after the line.
  const Position line_end = document_.LineEnd(line);
  if (selection.start <= line_end && selection.end > line_end && slice.end == line_end) {
    painter.fillRect(
        QRectF(at.x() + text_line.naturalTextWidth(), at.y(), line_height_ / 3, line_height_),
        decorations.highlight);
  }
  const Position caret = decorations.caret;
  if (decorations.show_caret && caret >= slice.start && caret <= slice.end &&
      document_.Lines().LineOf(caret) == line) {
    int index = static_cast<int>(caret - slice.start);
    if (!preedit_.isEmpty() && caret == document_.Caret()) index += preedit_cursor_;
    const qreal caret_x = at.x() + text_line.cursorToX(index);
    painter.fillRect(QRectF(std::round(caret_x), at.y(), 1, line_height_), decorations.caret_brush);
  }
}

}  // namespace corvuna
