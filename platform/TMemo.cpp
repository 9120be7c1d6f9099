/*
 * Implements a multi-line plain text box on a Qt scroll area. Keys, mouse, input methods and the
 * clipboard become calls on document_, which calls back Changed when the text changes; that drops
 * cached layouts, refreshes the widest line and the scroll bars and asks for a repaint. Painting
 * and hit testing share SliceOf, which lays out only the part of a long line near a given x.
 * Widths are summed in 1/64 pixel, and the vertical bar's value is the index of the first line
 * shown. A change of text, font, palette or pre-edit text must clear slices_ before the next
 * lookup.
 */
#include "platform/TMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Accessibility.h"
#include "platform/QtText.h"

namespace corvuna {
namespace {

using text::EditKind;
using text::Position;

// Lines up to this many units are laid out whole; longer ones in slices.
constexpr Position kWholeLine = 2048;
// How far around a position the boundaries of graphemes and words are looked for.
constexpr Position kGraphemeWindow = 32;
constexpr Position kWordWindow = 512;
// Blank pixels between the viewport's edge and the text. Painting and CharacterRect add it and
// PositionAt takes it off again, so they have to agree for a click to land on what is drawn.
constexpr int kMargin = 2;
// The largest scroll bar range used; wider text maps onto it.
constexpr qint64 kMaxScrollRange = 1 << 30;
// Below this length the widest line is measured again after text goes away.
constexpr Position kRemeasureLimit = Position{1} << 22;
// Pasted text longer than this becomes a buffer of its own.
constexpr qsizetype kLargePaste = 4096;

// The small scroll bars a text box has: the platform's own, two thirds as thick.
class SmallScrollBars : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    // The product comes before the division to keep precision: 17 gives 11. The floor of 8 pixels
    // keeps the bar usable, so 10 gives 8 rather than 6. Other metrics pass through unchanged.
    return metric == PM_ScrollBarExtent ? std::max(size * 2 / 3, 8) : size;
  }
};

bool IsLineSeparatorMark(char32_t c) { return c == 0x2028 || c == 0x2029 || c == 0x85; }

// Characters that draw nothing, or that would reorder the text around them,
// are shown as a visible mark in their place; the text keeps them.
bool IsInvisible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x00AD || c == 0x061C || c == 0x180E || c == 0x200B ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

// What stands on screen for a code unit that is not half of a pair; 0 for
// the unit itself.
char16_t MarkFor(char16_t unit) {
  // The control pictures stand in the same order as the control characters, so U+0007 becomes
  // U+2407. Tab is left out because it is drawn as widened blank space.
  if (unit < 0x20 && unit != u'\t') return static_cast<char16_t>(0x2400 + unit);  // ␀ ␁ …
  if (unit == 0x7F) return 0x2421;                                                // ␡
  // A single unit can't tell whether it belongs to a pair, so callers must step over whole pairs
  // before asking.
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;                            // lone half
  // Tested before IsInvisible, whose range 0x80 to 0x9F also holds U+0085; the other way round
  // that character would get the box instead of the arrow.
  if (IsLineSeparatorMark(unit)) return 0x21B5;                                   // ↵
  if (IsInvisible(unit)) return 0x25AF;                                           // ▯
  return 0;
}

// A tab is shown as blank space four spaces wide.
qreal TabWidth(const QFontMetricsF& metrics) { return 4 * metrics.horizontalAdvance(u' '); }

// The width of one code point as it is drawn, in 1/64 pixel, so 7.5 pixels is 480. Whole numbers
// can be summed along a line and subtracted again without rounding drift.
std::int32_t AdvanceOf(const QFontMetricsF& metrics, char32_t code_point) {
  if (code_point == u'\r' || code_point == u'\n') return 0;
  qreal advance = 0;
  if (code_point == u'\t') {
    advance = TabWidth(metrics);
  } else if (code_point >= 0x10000) {
    advance = metrics.horizontalAdvance(QString::fromUcs4(&code_point, 1));
  } else {
    // The mark is measured, not the character it stands for, because DisplayText puts the mark on
    // screen. If the two differed, the summed widths would no longer say where a slice belongs.
    const char16_t mark = MarkFor(static_cast<char16_t>(code_point));
    advance =
        metrics.horizontalAdvance(QChar(mark != 0 ? mark : static_cast<char16_t>(code_point)));
  }
  return static_cast<std::int32_t>(std::lround(advance * 64));
}

qreal ToPixels(text::Width width) { return static_cast<qreal>(width) / 64; }
// Rounds down, so a pixel position turned into a width never lies beyond the point asked for.
text::Width ToWidth(qreal pixels) { return static_cast<text::Width>(std::floor(pixels * 64)); }

// The primary selection as X11 has it: what was last selected, read only
// when another program asks for it, and empty once the text has changed.
class PrimarySelection : public QMimeData {
 public:
  PrimarySelection(const TMemo* memo, Position from, Position to, quint64 version,
                   const quint64* current_version)
      : memo_(memo), from_(from), to_(to), version_(version), current_(current_version) {}

  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& type) const override { return type == QLatin1String("text/plain"); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    // The null test has to come before the version test, because current_ points into the memo
    // itself and may be read only while the memo lives. A changed version means from_ and to_ may
    // no longer mark the text that was selected.
    if (type != QLatin1String("text/plain") || memo_.isNull() || *current_ != version_) return {};
    return memo_->TextRange(from_, to_);
  }

 private:
  QPointer<const TMemo> memo_;
  Position from_;
  Position to_;
  quint64 version_;
  const quint64* current_;
};

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  auto* small = new SmallScrollBars;
  // QWidget::setStyle doesn't take ownership, so the memo is made the parent and the one style
  // object serves both bars for as long as the memo lives.
  small->setParent(this);
  horizontalScrollBar()->setStyle(small);
  verticalScrollBar()->setStyle(small);
  document_.OnChange([this](const text::TextChange& change) { Changed(change); });
  // Sets line_height_, which every row calculation divides or multiplies by, so it must run before
  // anything asks for the geometry.
  FontChanged();
  InstallAccessibility();
}

TMemo::~TMemo() = default;

// ---- The text ----

QString TMemo::Text() const { return TextRange(0, Length()); }

std::u16string_view TMemo::Contents() { return document_.Contiguous(); }

QString TMemo::TextRange(Position from, Position to) const {
  // Out-of-range ends are pulled in, and the second is held at or after the first. With a length
  // of 10, the range 8 to 3 becomes 8 to 8 and gives an empty string rather than a negative count.
  from = std::clamp<Position>(from, 0, Length());
  to = std::clamp<Position>(to, from, Length());
  QString range;
  range.reserve(static_cast<qsizetype>(to - from));
  document_.Units().ForEachRun(from, to - from, [&range](std::u16string_view run, Position) {
    range.append(QStringView(run.data(), static_cast<qsizetype>(run.size())));
    return true;
  });
  return range;
}

QString TMemo::SelectedText() const {
  return TextRange(document_.SelectionStart(), document_.SelectionEnd());
}

void TMemo::SetText(std::u16string text) {
  document_.SetText(std::move(text));
  EnsureVisible(document_.Caret());
}

void TMemo::SetText(const QString& text) { SetText(ToU16String(text)); }

void TMemo::Clear() { SetText(std::u16string()); }

void TMemo::AddLine(std::u16string_view line) {
  std::u16string text = document_.ReadAll();
  // The break goes between lines, not after them, so the first line added to an empty box gets
  // none in front of it. The text is then set anew as a whole and the caret put at its end, which
  // scrolls the new line into view.
  if (!text.empty()) text += u"\r\n";
  text += line;
  SetText(std::move(text));
  MoveCaret(Length(), false);
}

void TMemo::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  // History is kept only while the user can edit. The input method attribute follows the same
  // switch, and inputMethodEvent still tests read_only_ itself.
  document_.KeepHistory(!read_only);
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  MemoStateChanged(this);
}

void TMemo::Changed(const text::TextChange& change) {
  // Makes any PrimarySelection handed out earlier answer with nothing from now on, as its stored
  // version no longer matches.
  ++version_;
  // Slices hold a copy of the text together with line numbers and positions, all of which an edit
  // can shift, even for lines it didn't touch. They go before the work below, which may lead to
  // new lookups.
  slices_.clear();
  // The widest line sets the horizontal range. Measuring every line again
  // costs a pass over the text: done when the text was set anew (the pass
  // also sums the new buffer's widths), or when text went away from a text
  // small enough; otherwise the lines the change wrote can only widen it.
  if (change.new_storage || (change.erased > 0 && Length() < kRemeasureLimit)) {
    widest_ = geometry_.WidestLine(document_.Units());
  } else {
    const auto& lines = document_.Lines();
    // The range runs from the line where the change begins to the line where the written text
    // ends, both included. A pure erasure writes nothing, so it measures just the one line left at
    // that position.
    const std::size_t last = lines.LineOf(change.position + change.written);
    for (std::size_t line = lines.LineOf(change.position); line <= last; ++line) {
      widest_ = std::max(widest_, geometry_.WidthOf(document_.Units(), lines.LineStart(line),
                                                    document_.LineEnd(line)));
    }
  }
  UpdateScrollBars();
  RestartBlink();
  viewport()->update();
  MemoTextChanged(this, change);
}

void TMemo::FontChanged() {
  text_font_ = font();
  text_font_.setKerning(false);  // widths then add up: a slice is placed where the sums say
  const QFontMetricsF metrics(text_font_);
  // Rounded up to whole pixels so that rows start on whole pixels and neighbouring rows don't
  // overlap.
  line_height_ = std::ceil(metrics.height());
  ascent_ = metrics.ascent();
  // The metrics are captured by value, since the function handed over must not depend on a local
  // that is gone when this method returns. The widest line is measured after this, because the old
  // figure was in the old font's widths.
  advances_.Reset([metrics](char32_t code_point) { return AdvanceOf(metrics, code_point); });
  slices_.clear();
  widest_ = geometry_.WidestLine(document_.Units());
  UpdateScrollBars();
  viewport()->update();
}

// ---- Geometry ----

int TMemo::VisibleLines() const {
  // Counts only rows that fit completely: 100 pixels high with rows of 16 gives 98 / 16, so 6. At
  // least 1 is returned even for a tiny viewport, which keeps page moves from standing still.
  return std::max(1, static_cast<int>((viewport()->height() - kMargin) / line_height_));
}

std::size_t TMemo::FirstVisibleLine() const {
  return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

void TMemo::UpdateScrollBars() {
  const auto lines = static_cast<qint64>(document_.Lines().Lines());
  QScrollBar* vertical = verticalScrollBar();
  const int visible = VisibleLines();
  // The last value puts the final line at the bottom of the view: 100 lines with 6 visible gives 0
  // to 94. When everything fits, the range is empty and the first line stays at the top.
  vertical->setRange(0, static_cast<int>(std::min<qint64>(std::max<qint64>(lines - visible, 0),
                                                          std::numeric_limits<int>::max())));
  vertical->setPageStep(visible);
  vertical->setSingleStep(1);
  SyncHorizontalScrollBar();
}

qint64 TMemo::HorizontalRoom() const {
  // The width is rounded up to whole pixels, then both margins and one pixel for a caret at the
  // line's end are added. A widest line of 6401 is 101 pixels, so the content is 106; in a
  // viewport of 80 that leaves 26 to scroll.
  const qint64 content = (widest_ + 63) / 64 + 2 * kMargin + 1;
  return std::max<qint64>(content - viewport()->width(), 0);
}

void TMemo::SyncHorizontalScrollBar() {
  const qint64 room = HorizontalRoom();
  // The room can shrink after an edit or a resize, so the offset is pulled back before the bar is
  // set from it. EnsureVisible relies on this too, as it may set an offset below zero or past the
  // end.
  x_offset_ = std::clamp<qint64>(x_offset_, 0, room);
  QScrollBar* bar = horizontalScrollBar();
  const qint64 range = std::min(room, kMaxScrollRange);
  // The bar shows the offset; moving it here must not move the offset back.
  syncing_scroll_bar_ = true;
  bar->setRange(0, static_cast<int>(range));
  bar->setPageStep(std::max(1, viewport()->width()));
  bar->setSingleStep(std::max(1, static_cast<int>(line_height_)));
  // Scales the offset onto the bar when the room is wider than the bar's range: with room twice
  // the range, an offset of 1000 shows as 500. With equal sizes the value is the offset itself,
  // and a room of zero must not be divided by.
  bar->setValue(static_cast<int>(room == 0 ? 0 : x_offset_ * range / room));
  syncing_scroll_bar_ = false;
}

void TMemo::scrollContentsBy(int, int) {
  // The vertical bar counts lines and is read where needed; the horizontal
  // one may stand for a wider range than an int holds.
  if (!syncing_scroll_bar_) {
    const qint64 room = HorizontalRoom();
    const qint64 range = horizontalScrollBar()->maximum();
    const qint64 value = horizontalScrollBar()->value();
    // The reverse of the scaling in SyncHorizontalScrollBar, needed only when the bar's range is
    // smaller than the room. With a room twice the range, a bar value of 500 is an offset of 1000.
    x_offset_ = range > 0 && range < room ? value * room / range : value;
  }
  // Reached for programmatic moves of the bars as well, since those too shift the caret on screen
  // and whoever follows it has to hear of it.
  viewport()->update();
  MemoCaretMoved(this);
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Replaces units one for one and never adds or removes any, so index i in the result is position
// start + i in the document. Cursor positions, selections and formats in a slice all depend on
// that.
QString TMemo::DisplayText(std::u16string_view original) {
  QString display = ToQString(original);
  for (qsizetype i = 0; i < display.size(); ++i) {
    const char16_t unit = display[i].unicode();
    // Both halves of a proper pair are stepped over together. A high half at the very end, or one
    // with no low half after it, falls through and gets the replacement mark.
    if (QChar::isHighSurrogate(unit) && i + 1 < display.size() && display[i + 1].isLowSurrogate()) {
      ++i;
    } else if (unit == u'\t') {
      display[i] = QChar(u' ');
    } else if (const char16_t mark = MarkFor(unit)) {
      display[i] = QChar(mark);
    }
  }
  return display;
}

// Lays out the units from start to end of one line as a single unwrapped row. The origin is the
// summed width of what comes before start, so a slice from the middle of a line can be placed
// without laying out the rest.
TMemo::Slice TMemo::MakeSlice(std::size_t line, Position start, Position end) const {
  Slice slice;
  slice.line = line;
  slice.start = start;
  slice.end = end;
  const Position line_start = document_.Lines().LineStart(line);
  slice.origin = ToPixels(geometry_.WidthOf(document_.Units(), line_start, start));
  const std::u16string original = document_.Read(start, end - start);
  slice.layout = std::make_unique<QTextLayout>(DisplayText(original), text_font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  // Makes naturalTextWidth count blanks at the end. SliceOf uses that width to see how far a slice
  // reaches, and painting uses it to place the selected line break.
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  slice.layout->setTextOption(option);

  // Marks in a quieter colour; tabs widened to four spaces.
  QList<QTextLayout::FormatRange> formats;
  const QFontMetricsF metrics(text_font_);
  for (std::size_t i = 0; i < original.size(); ++i) {
    const char16_t unit = original[i];
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(i);
    range.length = 1;
    if (unit == u'\t') {
      range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
      // The tab is a single space in the layout, and the spacing adds what is missing: a space of
      // 5 pixels makes a tab of 20, so 15 are added. This matches what AdvanceOf returns for a
      // tab.
      range.format.setFontLetterSpacing(TabWidth(metrics) - metrics.horizontalAdvance(u' '));
      formats.append(range);
    } else if (QChar::isHighSurrogate(unit) && i + 1 < original.size() &&
               QChar::isLowSurrogate(original[i + 1])) {
      ++i;
    } else if (MarkFor(unit) != 0) {
      range.format.setForeground(palette().brush(QPalette::PlaceholderText));
      formats.append(range);
    }
  }
  const Position caret = document_.Caret();
  // Pre-edit text isn't in the document; it is only worked into the slice that holds the caret.
  // For that reason any change to preedit_ has to drop the cached slices.
  if (!preedit_.isEmpty() && caret >= start && caret <= end &&
      line == document_.Lines().LineOf(caret)) {
    const int at = static_cast<int>(caret - start);
    slice.layout->setPreeditArea(at, preedit_);
    QTextLayout::FormatRange underline;
    underline.start = at;
    underline.length = static_cast<int>(preedit_.size());
    underline.format.setFontUnderline(true);
    formats.append(underline);
  }
  slice.layout->setFormats(formats);
  slice.layout->beginLayout();
  QTextLine text_line = slice.layout->createLine();
  if (text_line.isValid()) {
    // A column limit far beyond any slice keeps the whole text in the one line created here, which
    // is why the rest of the code can always take lineAt(0).
    text_line.setNumColumns(std::numeric_limits<int>::max() / 2);
    text_line.setPosition(QPointF(0, 0));
  }
  slice.layout->endLayout();
  return slice;
}

// Finds or makes a layout of the line that reaches at least a view's width to each side of x, or
// to the line's end if that is nearer. The result is a reference into the cache, so use it before
// the next call, which may empty the list.
const TMemo::Slice& TMemo::SliceOf(std::size_t line, qreal x) const {
  const auto& lines = document_.Lines();
  const Position line_start = lines.LineStart(line);
  const Position line_end = document_.LineEnd(line);
  const qreal reach = std::max(viewport()->width(), 64);
  for (const Slice& slice : slices_) {
    if (slice.line != line) continue;
    const qreal right = slice.origin + slice.layout->lineAt(0).naturalTextWidth();
    // A slice that stops short of the line is reused while it still reaches one view width past x.
    // New ones are made two widths to each side, so with a view of 800 and x at 5000 a slice spans
    // about 3400 to 6600 and serves x from about 4200 to 5800.
    const bool covers_left = slice.start == line_start || slice.origin <= x - reach;
    const bool covers_right = slice.end == line_end || right >= x + reach;
    if (covers_left && covers_right) return slice;
  }
  Position start = line_start;
  Position end = line_end;
  if (line_end - line_start > kWholeLine) {
    const auto& units = document_.Units();
    const qreal from = std::max<qreal>(0, x - 2 * reach);
    // Both ends are moved outwards to grapheme boundaries, so a slice doesn't begin or stop within
    // a combined character and draw its parts separately. The end is capped because the next
    // grapheme may reach into the line break.
    start = GraphemeBoundaryAtOrBefore(
        geometry_.PositionAt(units, line_start, line_end, ToWidth(from)));
    end = std::min(line_end, NextGrapheme(geometry_.PositionAt(units, line_start, line_end,
                                                               ToWidth(x + 2 * reach))));
  }
  // Bounds the cache by dropping it whole; slices still needed are made again at the next lookup.
  if (slices_.size() > 64) slices_.clear();
  slices_.push_back(MakeSlice(line, start, end));
  return slices_.back();
}

qreal TMemo::XOf(Position position) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const Position line_start = document_.Lines().LineStart(line);
  // Zero will do for a line laid out whole, since its slice covers every x. Only a long line needs
  // the summed width, to find out which slice holds the position.
  qreal model_x = 0;
  if (document_.LineEnd(line) - line_start > kWholeLine) {
    model_x = ToPixels(geometry_.WidthOf(document_.Units(), line_start, position));
  }
  const Slice& slice = SliceOf(line, model_x);
  // The position is held inside the slice before it becomes a layout index, so a small difference
  // between summed and laid-out widths can't lead to an index outside the text.
  const Position inside = std::clamp(position, slice.start, slice.end) - slice.start;
  return slice.origin + slice.layout->lineAt(0).cursorToX(static_cast<int>(inside));
}

Position TMemo::PositionInLine(std::size_t line, qreal x) const {
  const Slice& slice = SliceOf(line, x);
  const QTextLine text_line = slice.layout->lineAt(0);
  // Picks the gap nearest to x: a click on the left half of a character lands before it, one on
  // the right half after it.
  const int inside = text_line.xToCursor(x - slice.origin, QTextLine::CursorBetweenCharacters);
  return std::clamp<Position>(slice.start + inside, slice.start, slice.end);
}

Position TMemo::PositionAt(QPoint point) const {
  const auto& lines = document_.Lines();
  // Rounding down matters above the view: with rows of 16, y = -10 gives -0.75 and so row -1,
  // where cutting off would give 0. DragTo gets a line outside the view this way, and scrolling to
  // it is what moves the text during a drag. The clamp below keeps the line within the document.
  const qint64 row = static_cast<qint64>(std::floor((point.y() - kMargin) / line_height_));
  const qint64 line = std::clamp<qint64>(static_cast<qint64>(FirstVisibleLine()) + row, 0,
                                         static_cast<qint64>(lines.Lines()) - 1);
  return PositionInLine(static_cast<std::size_t>(line),
                        static_cast<qreal>(x_offset_) + point.x() - kMargin);
}

QRect TMemo::CharacterRect(Position position) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const qreal x = XOf(position) - static_cast<qreal>(x_offset_) + kMargin;
  // At the end of a line there is no character to measure, so the rectangle is one pixel wide.
  // Taking min and max of the two edges copes with a following position that is drawn to the left.
  const qreal next = position < document_.LineEnd(line)
                         ? XOf(NextGrapheme(position)) - static_cast<qreal>(x_offset_) + kMargin
                         : x + 1;
  const qreal y =
      kMargin + (static_cast<qreal>(line) - static_cast<qreal>(FirstVisibleLine())) * line_height_;
  return QRectF(QPointF(std::min(x, next), y), QPointF(std::max(x, next), y + line_height_))
      .toAlignedRect();
}

QRect TMemo::CaretRect() const {
  QRect rect = CharacterRect(document_.Caret());
  rect.setWidth(1);
  // One pixel wider on each side, because painting rounds the caret's x to the nearest pixel while
  // the rectangle rounds its left edge down. At x = 10.6 the caret is drawn at 11, and the
  // rectangle covers 9 to 11.
  return rect.adjusted(-1, 0, 1, 0);
}

void TMemo::EnsureVisible(Position position) {
  const std::size_t line = document_.Lines().LineOf(position);
  const std::size_t first = FirstVisibleLine();
  const auto visible = static_cast<std::size_t>(VisibleLines());
  QScrollBar* vertical = verticalScrollBar();
  if (line < first) {
    vertical->setValue(static_cast<int>(line));
  } else if (line >= first + visible) {
    vertical->setValue(static_cast<int>(line - visible + 1));
  }
  const qreal x = XOf(position);
  const qreal width = viewport()->width() - 2 * kMargin - 1;
  const auto offset = static_cast<qreal>(x_offset_);
  if (x < offset || x > offset + width) {
    // Scroll by a good part of the view, as text boxes do, not a unit at a time.
    x_offset_ = static_cast<qint64>(x < offset ? x - width / 4 : x - width * 3 / 4);
    SyncHorizontalScrollBar();
    viewport()->update();
  }
}

// ---- Boundaries ----

Position TMemo::NextGrapheme(Position position) const {
  if (position >= Length()) return Length();
  const Position end = std::min(Length(), position + kGraphemeWindow);
  const QString window = ToQString(document_.Read(position, end - position));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  const qsizetype next = finder.toNextBoundary();
  return position + (next > 0 ? next : window.size());
}

Position TMemo::PreviousGrapheme(Position position) const {
  if (position <= 0) return 0;
  const Position start = std::max<Position>(0, position - kGraphemeWindow);
  const QString window = ToQString(document_.Read(start, position - start));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  // The window ends at the position, so the search starts from its end and goes back. If no
  // boundary is found, the window's start is used.
  finder.toEnd();
  const qsizetype previous = finder.toPreviousBoundary();
  return start + std::max<qsizetype>(previous, 0);
}

Position TMemo::GraphemeBoundaryAtOrBefore(Position position) const {
  const Position start = std::max<Position>(0, position - kGraphemeWindow);
  // The window reaches past the position as well, because whether it is a boundary depends on the
  // units on both sides of it.
  const Position end = std::min(Length(), position + kGraphemeWindow);
  const QString window = ToQString(document_.Read(start, end - start));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(position - start);
  if (finder.isAtBoundary()) return position;
  const qsizetype previous = finder.toPreviousBoundary();
  return start + std::max<qsizetype>(previous, 0);
}

// Gives the stretch between the two word boundaries around a position, which for a position in a
// gap is the gap itself. In "ab cd", position 4 gives 3 to 5 and position 2 gives 2 to 3. On an
// empty line both ends are the line's start.
std::pair<Position, Position> TMemo::WordAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_start = lines.LineStart(line);
  const Position line_end = document_.LineEnd(line);
  // At the end of a line, the word before it.
  if (position == line_end && position > line_start) --position;
  const Position from = std::max(line_start, position - kWordWindow);
  const Position to = std::min(line_end, position + kWordWindow);
  const QString window = ToQString(document_.Read(from, to - from));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  finder.setPosition(position - from);
  const qsizetype start = finder.isAtBoundary() ? position - from : finder.toPreviousBoundary();
  // Looking backwards may have moved the finder, so it is set back before the search forwards.
  finder.setPosition(position - from);
  const qsizetype end = finder.toNextBoundary();
  return {from + std::max<qsizetype>(start, 0), end < 0 ? to : from + end};
}

Position TMemo::NextWordStart(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_end = document_.LineEnd(line);
  if (position >= line_end) {
    // From the end of a line the move crosses the break to the start of the next line; on the last
    // line it goes to the end of the text.
    return line + 1 < lines.Lines() ? lines.LineStart(line + 1) : Length();
  }
  const Position end = std::min(line_end, position + kWordWindow);
  const QString window = ToQString(document_.Read(position, end - position));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    // Ends of words are boundaries too and are passed over: in "ab cd" from 0, the boundary at 2
    // only ends a word and the one at 3 starts the next, so the result is 3. The window's end is
    // accepted as it is, which stops the caret at the end of the line first.
    if (at == window.size() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
      return position + at;
    }
  }
  return end;
}

Position TMemo::PreviousWordStart(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_start = lines.LineStart(line);
  // The mirror of NextWordStart: from the start of a line it goes to the end of the line before,
  // and on the first line it stays at 0.
  if (position <= line_start) return line > 0 ? document_.LineEnd(line - 1) : 0;
  const Position start = std::max(line_start, position - kWordWindow);
  const QString window = ToQString(document_.Read(start, position - start));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  finder.toEnd();
  for (qsizetype at = finder.toPreviousBoundary(); at >= 0; at = finder.toPreviousBoundary()) {
    if (at == 0 || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) return start + at;
  }
  return start;
}

// ---- Editing ----

void TMemo::Select(Position anchor, Position caret) {
  document_.Select(anchor, caret);
  document_.SealHistory();
  SelectionChanged();
}

void TMemo::MoveCaret(Position position, bool extend) {
  // Extending keeps the anchor where it is and moves only the caret; otherwise both go to the same
  // place and any selection ends.
  Select(extend ? document_.Anchor() : position, position);
  EnsureVisible(position);
  RestartBlink();
}

void TMemo::SelectionChanged() {
  viewport()->update();
  MemoCaretMoved(this);
}

// Replaces the selection with the given text, so an empty string just removes what is selected. It
// doesn't test read_only_; callers do that first.
void TMemo::Type(const QString& typed) {
  document_.ReplaceSelection(std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()),
                                                 static_cast<std::size_t>(typed.size())),
                             EditKind::kTyping);
}

void TMemo::EraseBefore(Position from) {
  document_.Erase(from, document_.Caret(), EditKind::kDeletingBack);
}

void TMemo::EraseAfter(Position to) {
  document_.Erase(document_.Caret(), to, EditKind::kDeletingForward);
}

void TMemo::Undo() {
  if (read_only_) return;
  document_.Undo();
  EnsureVisible(document_.Caret());
}

void TMemo::Redo() {
  if (read_only_) return;
  document_.Redo();
  EnsureVisible(document_.Caret());
}

void TMemo::Copy() const {
  // With nothing selected the clipboard keeps what it had, rather than being emptied.
  if (document_.HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void TMemo::Cut() {
  // The copy must come first, as the selected text is gone after the next call. In a read-only box
  // only the copy takes effect.
  Copy();
  DeleteSelection();
}

void TMemo::DeleteSelection() {
  if (read_only_ || !document_.HasSelection()) return;
  document_.Erase(document_.SelectionStart(), document_.SelectionEnd(), EditKind::kOther);
  EnsureVisible(document_.Caret());
}

void TMemo::Paste() {
  if (read_only_) return;
  const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  if (pasted.isEmpty()) return;
  document_.SealHistory();
  if (pasted.size() > kLargePaste) {
    // The text keeps the clipboard's string itself rather than a copy.
    auto owner = std::make_shared<const QString>(pasted);
    // Taken before owner is moved into the call, since the order in which arguments are evaluated
    // isn't fixed. The view stays good afterwards because moving the shared pointer doesn't move
    // the string it points to.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(owner->utf16()),
                                    static_cast<std::size_t>(owner->size()));
    document_.ReplaceSelection(std::move(owner), units, EditKind::kOther);
  } else {
    document_.ReplaceSelection(
        std::u16string_view(reinterpret_cast<const char16_t*>(pasted.utf16()),
                            static_cast<std::size_t>(pasted.size())),
        EditKind::kOther);
  }
  EnsureVisible(document_.Caret());
}

void TMemo::Insert(const QString& inserted) {
  if (read_only_) return;
  document_.SealHistory();
  Type(inserted);
  document_.SealHistory();
  EnsureVisible(document_.Caret());
}

void TMemo::SelectAll() {
  Select(0, Length());
  PublishPrimarySelection();
}

void TMemo::PublishPrimarySelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Platforms without a primary selection stop here. An empty selection doesn't replace the one
  // published before.
  if (!clipboard->supportsSelection() || !document_.HasSelection()) return;
  // Only the range and the current version are stored, so publishing costs the same for a word and
  // for the whole text. The clipboard takes ownership of the object.
  clipboard->setMimeData(new PrimarySelection(this, document_.SelectionStart(),
                                              document_.SelectionEnd(), version_, &version_),
                         QClipboard::Selection);
}

void TMemo::PastePrimarySelectionAt(Position position) {
  if (read_only_) return;
  // Read before the text is touched: if the selection is this memo's own, Type raises version_ and
  // the published data would then come back empty.
  const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Selection);
  Select(position, position);
  if (!pasted.isEmpty()) Type(pasted);
  EnsureVisible(document_.Caret());
}

// ---- Keys ----

bool TMemo::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The editing keys are the text box's own, before any shortcut's.
    auto* key = static_cast<QKeyEvent*>(event);
    const bool editing = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
                         key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
                         key->matches(QKeySequence::Redo) ||
                         key->matches(QKeySequence::SelectAll) || key->key() == Qt::Key_Home ||
                         key->key() == Qt::Key_End || key->key() == Qt::Key_Backspace ||
                         key->key() == Qt::Key_Delete ||
                         (!key->text().isEmpty() && key->text().front().isPrint() &&
                          !(key->modifiers() & Qt::ControlModifier));
    if (editing) {
      // Accepting the override makes Qt deliver the key as an ordinary key press instead of
      // setting off a shortcut of the window.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

bool TMemo::HandleMoveKey(QKeyEvent* event) {
  const Position caret = document_.Caret();
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(caret);
  const auto vertical = [&](qint64 by) {
    // A negative desired_x_ means no column is remembered. The first of a run of vertical moves
    // measures it, and the rest reuse it, so passing through a short line doesn't lose the column.
    if (desired_x_ < 0) desired_x_ = XOf(caret);
    const qint64 target = std::clamp<qint64>(static_cast<qint64>(line) + by, 0,
                                             static_cast<qint64>(lines.Lines()) - 1);
    // The clamp left no line to move to, so going up from the first line leads to the start of the
    // text and going down from the last to its end.
    if (target == static_cast<qint64>(line)) return by < 0 ? Position{0} : Length();
    return PositionInLine(static_cast<std::size_t>(target), desired_x_);
  };
  struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
  };
  const auto matches = [event](const Move& keys, bool& extend) {
    // The selecting form is tried first and is the only one that sets extend, so a failed match
    // leaves it false for the next pair of keys.
    if (event->matches(keys.select)) {
      extend = true;
      return true;
    }
    return event->matches(keys.move);
  };
  bool extend = false;
  bool keeps_column = false;
  Position target = caret;
  const bool collapse = document_.HasSelection();
  if (matches({QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar}, extend)) {
    // With a selection and no extending, the arrow keys go to its edge rather than one step on
    // from the caret: for 3 to 8, right gives 8 and left gives 3.
    target = collapse && !extend ? document_.SelectionEnd() : NextGrapheme(caret);
  } else if (matches({QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
                     extend)) {
    target = collapse && !extend ? document_.SelectionStart() : PreviousGrapheme(caret);
  } else if (matches({QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord}, extend)) {
    target = NextWordStart(caret);
  } else if (matches({QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
                     extend)) {
    target = PreviousWordStart(caret);
  } else if (matches({QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine}, extend) ||
             matches({QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
                     extend)) {
    // Lines are never wrapped here, so the start of a line and the start of a block are the same
    // place; the same goes for their ends below.
    target = lines.LineStart(line);
  } else if (matches({QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine}, extend) ||
             matches({QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock}, extend)) {
    target = document_.LineEnd(line);
  } else if (matches({QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
                     extend)) {
    target = 0;
  } else if (matches({QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
                     extend)) {
    target = Length();
  } else if (matches({QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine}, extend)) {
    target = vertical(1);
    keeps_column = true;
  } else if (matches({QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
                     extend)) {
    target = vertical(-1);
    keeps_column = true;
  } else if (matches({QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage}, extend)) {
    target = vertical(VisibleLines());
    // The view scrolls by as many lines as the caret moves, so the caret keeps its row on screen.
    // The bar limits the value by itself near the end.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
    keeps_column = true;
  } else if (matches({QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
                     extend)) {
    target = vertical(-VisibleLines());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
    keeps_column = true;
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return true;
  } else {
    return false;
  }
  const qreal column = desired_x_;
  MoveCaret(target, extend);
  // Only line and page moves keep the column; any other move key forgets it, so that the next
  // vertical move measures from the new place.
  desired_x_ = keeps_column ? column : -1;
  if (extend) PublishPrimarySelection();
  return true;
}

bool TMemo::HandleEditKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return true;
  }
  if (event->matches(QKeySequence::Cut)) {
    read_only_ ? Copy() : Cut();  // cutting from a read-only box only copies
    return true;
  }
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  const bool redo_y =
      ctrl && event->key() == Qt::Key_Y && !(event->modifiers() & Qt::ShiftModifier);
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Ctrl is left out so that Ctrl+Backspace can go to the branch that deletes a word.
  // Shift+Backspace acts like the plain key.
  const bool backspace = event->key() == Qt::Key_Backspace && !ctrl;
  const bool known = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo) ||
                     event->matches(QKeySequence::Redo) || redo_y || enter || backspace ||
                     event->matches(QKeySequence::Delete) ||
                     event->matches(QKeySequence::DeleteStartOfWord) ||
                     event->matches(QKeySequence::DeleteEndOfWord);
  if (!known) return false;
  // Tested only once the key is known to be an editing key, so a read-only box still consumes it
  // and it doesn't travel on to the parent.
  if (read_only_) return true;  // nothing changes the text of a read-only box
  const Position caret = document_.Caret();
  if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else if (event->matches(QKeySequence::Undo)) {
    Undo();
  } else if (event->matches(QKeySequence::Redo) || redo_y) {
    Redo();
  } else if (enter) {
    document_.SealHistory();
    document_.ReplaceSelection(std::u16string_view(u"\r\n"), EditKind::kOther);
  } else if (document_.HasSelection()) {
    DeleteSelection();
  } else if (backspace) {
    // One code point back (an accent alone goes), a CR LF as one.
    Position from = caret - 1;
    if (from > 0 && QChar::isLowSurrogate(document_.Units().At(from)) &&
        QChar::isHighSurrogate(document_.Units().At(from - 1))) {
      --from;
    } else if (from > 0 && document_.Units().At(from) == u'\n' &&
               document_.Units().At(from - 1) == u'\r') {
      --from;
    }
    // At the start of the text from is -1 and nothing happens. The tests above ask for from > 0
    // for the same reason, as they look at the unit before it.
    if (from >= 0) EraseBefore(from);
  } else if (event->matches(QKeySequence::Delete)) {
    // Forwards a whole grapheme goes, accents included, unlike Backspace. At the end of the text
    // the range is empty.
    EraseAfter(NextGrapheme(caret));
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    EraseBefore(PreviousWordStart(caret));
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    EraseAfter(NextWordStart(caret));
  }
  EnsureVisible(document_.Caret());
  return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (HandleMoveKey(event) || HandleEditKey(event)) {
    event->accept();
    RestartBlink();
    return;
  }
  const QString typed = event->text();
  // Text that holds a control character isn't typed. Escape, for instance, arrives as U+001B, so
  // its event is ignored and passed to the parent.
  const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
    return c.unicode() >= 0x20 && c.unicode() != 0x7F;
  }) && !(event->modifiers() & Qt::ControlModifier);
  if (printable) {
    if (!read_only_) {
      Type(typed);
      EnsureVisible(document_.Caret());
    }
    // Accepted in a read-only box too, so the letter is swallowed there instead of reaching a
    // parent.
    event->accept();
    return;
  }
  event->ignore();
}

// ---- Input methods ----

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (read_only_) {
    event->ignore();
    return;
  }
  if (event->replacementLength() > 0) {
    // The replacement start counts from the caret and may be negative: with the caret at 10, a
    // start of -3 and a length of 3 select 7 to 10, and the Type call below then writes over them.
    // An empty commit string with a replacement just deletes that range.
    const Position from = document_.Caret() + event->replacementStart();
    Select(from, from + event->replacementLength());
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    Type(event->commitString());
  }
  preedit_ = event->preeditString();
  // The cursor is placed after the pre-edit text unless the input method names a place of its own.
  preedit_cursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) preedit_cursor_ = attribute.start;
  }
  // A commit clears the slices through Changed, but a change of pre-edit text alone doesn't alter
  // the document, so they have to be dropped here.
  slices_.clear();
  EnsureVisible(document_.Caret());
  viewport()->update();
  event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  // What surrounds the caret is a window of its line, not the whole text.
  const Position caret = document_.Caret();
  const std::size_t line = document_.Lines().LineOf(caret);
  const Position from = std::max(document_.Lines().LineStart(line), caret - kWordWindow);
  const Position to = std::min(document_.LineEnd(line), caret + kWordWindow);
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      return CaretRect();
    case Qt::ImFont:
      return text_font_;
    case Qt::ImCursorPosition:
      // Cursor and anchor are counted from the start of the window, as ImSurroundingText returns
      // just that window. For a caret at 10000 in a line that starts at 0, the window starts at
      // 9488 and the answer is 512.
      return static_cast<int>(caret - from);
    case Qt::ImAnchorPosition:
      return static_cast<int>(std::clamp(document_.Anchor(), from, to) - from);
    case Qt::ImSurroundingText:
      return TextRange(from, to);
    case Qt::ImCurrentSelection:
      return TextRange(std::max(document_.SelectionStart(), from),
                       std::min(document_.SelectionEnd(), to));
    case Qt::ImAbsolutePosition:
      // The one position that is counted from the start of the whole text.
      return static_cast<qlonglong>(caret);
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
    case Qt::ImReadOnly:
      return read_only_;
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---- Mouse ----

void TMemo::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) {
    PastePrimarySelectionAt(PositionAt(point));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const Position position = PositionAt(point);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The third press of a triple click arrives as an ordinary press, so it is recognised by being
  // close in time and place to the last double click. A negative time means there is none to
  // follow.
  const bool triple =
      last_double_click_ms_ >= 0 &&
      now - last_double_click_ms_ < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (point - last_double_click_point_).manhattanLength() <
          QGuiApplication::styleHints()->startDragDistance();
  dragging_ = true;
  last_drag_point_ = point;
  if (triple) {
    const std::size_t line = document_.Lines().LineOf(position);
    drag_unit_ = DragUnit::kLine;
    drag_origin_start_ = document_.Lines().LineStart(line);
    // The range runs to the start of the next line, so the line break is selected along with the
    // line.
    drag_origin_end_ = document_.Lines().NextLineStart(line);
    Select(drag_origin_start_, drag_origin_end_);
    // Used up, so a fourth quick press counts as a plain click again.
    last_double_click_ms_ = -1;
  } else {
    drag_unit_ = DragUnit::kCharacter;
    MoveCaret(position, (event->modifiers() & Qt::ShiftModifier) != 0);
  }
  desired_x_ = -1;
  RestartBlink();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  const auto [start, end] = WordAround(PositionAt(point));
  drag_unit_ = DragUnit::kWord;
  drag_origin_start_ = start;
  drag_origin_end_ = end;
  Select(start, end);
  // The second press of a double click comes here instead of to mousePressEvent, so the drag has
  // to be started here as well.
  dragging_ = true;
  last_double_click_ms_ = QDateTime::currentMSecsSinceEpoch();
  last_double_click_point_ = point;
  PublishPrimarySelection();
}

void TMemo::DragTo(QPoint point) {
  const Position position = PositionAt(point);
  const auto& lines = document_.Lines();
  switch (drag_unit_) {
    case DragUnit::kCharacter:
      document_.Select(document_.Anchor(), position);
      break;
    case DragUnit::kWord: {
      const auto [start, end] = WordAround(position);
      if (start < drag_origin_start_) {
        // Going back past the first word, the anchor moves to that word's far end so it stays
        // selected. With 10 to 15 double-clicked, dragging to a word at 2 to 6 selects from 15
        // back to 2, and dragging to 20 to 24 selects from 10 to 24. Lines below work the same
        // way.
        document_.Select(drag_origin_end_, start);
      } else {
        document_.Select(drag_origin_start_, std::max(end, drag_origin_end_));
      }
      break;
    }
    case DragUnit::kLine: {
      const std::size_t line = lines.LineOf(position);
      if (lines.LineStart(line) < drag_origin_start_) {
        document_.Select(drag_origin_end_, lines.LineStart(line));
      } else {
        document_.Select(drag_origin_start_, std::max(lines.NextLineStart(line), drag_origin_end_));
      }
      break;
    }
  }
  EnsureVisible(document_.Caret());
  SelectionChanged();
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  last_drag_point_ = event->position().toPoint();
  DragTo(last_drag_point_);
  // Past an edge, the text goes on scrolling while the button is held.
  if (viewport()->rect().contains(last_drag_point_)) {
    drag_scroll_.stop();
  } else if (!drag_scroll_.isActive()) {
    // With the mouse held still no move events come, so the timer repeats DragTo with the last
    // point. Each run lands on text past the edge and scrolls a little further.
    drag_scroll_.start(50, this);
  }
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  drag_scroll_.stop();
  // Published once the drag is over, not at each step of it.
  PublishPrimarySelection();
}

void TMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caret_shown_ = !caret_shown_;
    viewport()->update(CaretRect());
  } else if (event->timerId() == drag_scroll_.timerId()) {
    DragTo(last_drag_point_);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

QMenu* TMemo::MakeContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [menu](const QString& text, QKeySequence::StandardKey key, bool enabled,
                          auto&& act) {
    QAction* action = menu->addAction(text, act);
    action->setShortcut(QKeySequence(key));
    // Limits the shortcut to the menu itself, so it is shown beside the entry while the same keys
    // pressed in the text still go to HandleEditKey.
    action->setShortcutContext(Qt::WidgetShortcut);
    // Settled when the menu is made, which is why contextMenuEvent makes a new one each time.
    action->setEnabled(enabled);
    return action;
  };
  const bool selected = document_.HasSelection();
  if (!read_only_) {
    add(tr("&Undo"), QKeySequence::Undo, document_.CanUndo(), [this] { Undo(); });
    add(tr("&Redo"), QKeySequence::Redo, document_.CanRedo(), [this] { Redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selected, [this] { Cut(); });
  }
  add(tr("&Copy"), QKeySequence::Copy, selected, [this] { Copy(); });
  if (!read_only_) {
    add(tr("&Paste"), QKeySequence::Paste,
        !QGuiApplication::clipboard()->text(QClipboard::Clipboard).isEmpty(), [this] { Paste(); });
    add(tr("Delete"), QKeySequence::Delete, selected, [this] { DeleteSelection(); });
  }
  menu->addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, Length() > 0, [this] { SelectAll(); });
  return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = MakeContextMenu();
  // popup returns at once while the menu stays open, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- Focus, blinking and painting ----

void TMemo::RestartBlink() {
  caret_shown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    // The flash time covers one full cycle, shown and hidden, so the timer runs at half of it:
    // 1000 ms gives 500. With a time of zero or less the caret stays shown without blinking.
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
  viewport()->update(CaretRect());
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  // The whole view is repainted, not just the caret, because the selection changes to the inactive
  // colours.
  viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // The colour of the marks is stored in the layouts, so slices made under the old palette would
    // keep the old one.
    slices_.clear();
    viewport()->update();
  }
}

void TMemo::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  const auto& lines = document_.Lines();
  const std::size_t first = FirstVisibleLine();
  // The middle of the view, in the line's own coordinates. A slice reaches at least a view's width
  // to each side of it, so it covers both edges.
  const qreal around = static_cast<qreal>(x_offset_) + viewport()->width() / 2.0;
  const qreal left = kMargin - static_cast<qreal>(x_offset_);
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const Position selection_start = document_.SelectionStart();
  const Position selection_end = document_.SelectionEnd();
  const Position caret = document_.Caret();
  for (std::size_t line = first; line < lines.Lines(); ++line) {
    const qreal top = kMargin + static_cast<qreal>(line - first) * line_height_;
    if (top > area.bottom()) break;
    if (top + line_height_ < area.top()) continue;
    const Slice& slice = SliceOf(line, around);
    QList<QTextLayout::FormatRange> selections;
    if (selection_start < slice.end && selection_end > slice.start) {
      QTextLayout::FormatRange range;
      // The selection is cut to the slice and counted from its start, as the layout knows nothing
      // of positions outside it. A selection of 100 to 500 in a slice of 300 to 900 becomes start
      // 0 and length 200.
      range.start = static_cast<int>(std::max(selection_start, slice.start) - slice.start);
      range.length =
          static_cast<int>(std::min(selection_end, slice.end) - slice.start) - range.start;
      range.format.setBackground(palette().brush(group, QPalette::Highlight));
      range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
      selections.append(range);
    }
    const QTextLine text_line = slice.layout->lineAt(0);
    const QPointF at(left + slice.origin, top);
    slice.layout->draw(&painter, at, selections);
    // A selected line break shows as a little selected space after the line.
    const Position line_end = document_.LineEnd(line);
    // A slice that stops before the end of its line must not draw this, as its right edge isn't
    // where the break is.
    if (selection_start <= line_end && selection_end > line_end && slice.end == line_end) {
      const qreal x = at.x() + text_line.naturalTextWidth();
      painter.fillRect(QRectF(x, top, line_height_ / 3, line_height_),
                       palette().brush(group, QPalette::Highlight));
    }
    if (caret_shown_ && hasFocus() && caret >= slice.start && caret <= slice.end &&
        lines.LineOf(caret) == line) {
      int index = static_cast<int>(caret - slice.start);
      // The layout has the pre-edit text inserted at the caret, so the index moves on by the input
      // method's own cursor within it.
      if (!preedit_.isEmpty()) index += preedit_cursor_;
      const qreal x = at.x() + text_line.cursorToX(index);
      painter.fillRect(QRectF(std::round(x), top, 1, line_height_),
                       palette().brush(group, QPalette::Text));
    }
  }
}

}  // namespace corvuna
