/*
 * Lays out, measures, hit-tests and draws text for the view with Uniscribe's ScriptString
 * functions. Shape joins a slice with the text being composed, works out its tab stops and returns
 * a UniscribeText, which owns the analysis and answers questions about positions; Draw later takes
 * that same object back and puts it on the DC. Measuring and layout share one memory DC, so
 * SetFont has to come before them for their results to fit the box's font. Grapheme and word
 * boundaries do not go through Uniscribe.
 */
#include "windows/textbox/Win32Platform.h"

#include <algorithm>
#include <cmath>

#include "textview/Characters.h"
#include "textview/Segments.h"

namespace corvuna::windows {
namespace {

using textview::Boundary;
using textview::BoundaryKind;
using textview::ShapedText;

// A slice laid out by Uniscribe on the platform's DC, with its preedit's
// place and its marks, for drawing.
class UniscribeText final : public ShapedText {
 public:
  UniscribeText(HDC dc, std::u16string units, const SCRIPT_TABDEF* tabs, std::size_t preedit_at,
                std::size_t preedit_length, std::vector<std::size_t> marks)
      : units_(std::move(units)),
        preedit_at_(preedit_at),
        preedit_length_(preedit_length),
        marks_(std::move(marks)) {
    // ScriptStringAnalyse does not take an empty string. The analysis then stays null, as it does
    // after a failure, and the members below answer 0 for it.
    if (units_.empty()) return;
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    const int length = static_cast<int>(units_.size());
    DWORD flags = SSA_GLYPHS | SSA_FALLBACK | SSA_LINK;
    if (tabs != nullptr) flags |= SSA_TAB;
    // Room for glyphs is one and a half times the length plus 16, as a character may need several:
    // 10 units get 31. The -1 says that the string is Unicode.
    if (FAILED(ScriptStringAnalyse(dc, units_.data(), length, length * 3 / 2 + 16, -1, flags, 0,
                                   &control, &state, nullptr, const_cast<SCRIPT_TABDEF*>(tabs),
                                   nullptr, &analysis_))) {
      analysis_ = nullptr;
    }
  }
  ~UniscribeText() override {
    if (analysis_ != nullptr) ScriptStringFree(&analysis_);
  }
  UniscribeText(const UniscribeText&) = delete;
  UniscribeText& operator=(const UniscribeText&) = delete;

  double Advance() const override {
    const SIZE* size = analysis_ != nullptr ? ScriptString_pSize(analysis_) : nullptr;
    return size != nullptr ? size->cx : 0;
  }
  double NaturalWidth() const override { return Advance(); }

  double XOf(std::size_t index) const override {
    if (analysis_ == nullptr) return 0;
    int x = 0;
    // The end has no unit of its own to ask about, so it is the trailing edge of the last one: in
    // 5 units, index 5 asks for unit 4's. The size is not 0 here, since an analysis exists only
    // for text that is not empty.
    if (index >= units_.size()) {
      ScriptStringCPtoX(analysis_, static_cast<int>(units_.size()) - 1, TRUE, &x);
    } else {
      ScriptStringCPtoX(analysis_, static_cast<int>(index), FALSE, &x);
    }
    return x;
  }

  std::size_t IndexAt(double x) const override {
    if (analysis_ == nullptr) return 0;
    int at = 0;
    int trailing = 0;
    ScriptStringXtoCP(analysis_, static_cast<int>(std::lround(x)), &at, &trailing);
    // A hit on the far half of a unit means the place after it. If units 3 and 4 are a pair, a hit
    // on the far half of 3 gives 4, which is inside the pair, so the loop moves on to 5. The
    // attributes have one entry per unit, so the index is checked against the size before they are
    // read.
    std::size_t index = static_cast<std::size_t>(std::max(at, 0)) + (trailing != 0 ? 1 : 0);
    // Where the caret may stand: not inside a pair, nor inside a cluster.
    const SCRIPT_LOGATTR* stops = ScriptString_pLogAttr(analysis_);
    while (index < units_.size() &&
           (textview::InsidePair(units_, index) || (stops != nullptr && !stops[index].fCharStop))) {
      ++index;
    }
    return std::min(index, units_.size());
  }

  SCRIPT_STRING_ANALYSIS Analysis() const { return analysis_; }
  std::size_t PreeditAt() const { return preedit_at_; }
  std::size_t PreeditLength() const { return preedit_length_; }
  const std::vector<std::size_t>& Marks() const { return marks_; }

 private:
  std::u16string units_;
  std::size_t preedit_at_;
  std::size_t preedit_length_;
  std::vector<std::size_t> marks_;
  SCRIPT_STRING_ANALYSIS analysis_ = nullptr;
};

// The x range of units [from, to) of text, left to right.
std::pair<int, int> RangeX(const UniscribeText& text, std::size_t from, std::size_t to) {
  const int a = static_cast<int>(text.XOf(from));
  const int b = static_cast<int>(text.XOf(to));
  // In right-to-left text the later unit lies further left, so the two are put in order.
  return {std::min(a, b), std::max(a, b)};
}

}  // namespace

Win32Platform::Win32Platform() : dc_(CreateCompatibleDC(nullptr)) {}

Win32Platform::~Win32Platform() {
  // GDI does not delete a font while it is selected into a DC. Putting the first font back
  // releases the box's, which this class does not own.
  if (original_font_ != nullptr) SelectObject(dc_, original_font_);
  DeleteDC(dc_);
}

void Win32Platform::SetFont(HFONT font) {
  font_ = font;
  const HGDIOBJ before = SelectObject(dc_, font);
  // Only the first call finds the DC's own font here; later ones find the box's previous font,
  // which must not be kept in its place.
  if (original_font_ == nullptr) original_font_ = before;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  line_height_ = metrics.tmHeight;
  // An average width of 7 puts the stops 56 pixels apart; the minimum of 1 keeps the distance from
  // being 0.
  tab_distance_ = std::max(1, 8 * static_cast<int>(metrics.tmAveCharWidth));
}

double Win32Platform::AdvanceOf(char32_t c) const {
  std::u16string units;
  // Characters from 0x10000 up need two units: 0x1F600 leaves 0xF600, whose upper bits give 0xD83D
  // and whose lower ten give 0xDE00.
  if (c >= 0x10000) {
    units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    units += static_cast<char16_t>(c);
  }
  return UniscribeText(dc_, std::move(units), nullptr, 0, 0, {}).Advance();
}

std::unique_ptr<ShapedText> Win32Platform::Shape(const textview::ShapeRequest& request) const {
  std::u16string units(request.display.substr(0, request.preedit_at));
  units += request.preedit;
  if (request.preedit_at < request.display.size()) {
    units += request.display.substr(request.preedit_at);
  }
  // The marks move past the preedit with the text after it.
  std::vector<std::size_t> marks(request.marks.begin(), request.marks.end());
  for (std::size_t& mark : marks) {
    // A mark right at the preedit's place moves too, since the preedit goes in before it: with the
    // preedit at 1 and 2 units long, a mark at 1 goes to 3.
    if (mark >= request.preedit_at) mark += request.preedit.size();
  }
  std::vector<int> stops;
  for (const textview::Width end : request.tab_ends) {
    stops.push_back(static_cast<int>(std::lround(textview::ToPixels(end))));
  }
  int distance = tab_distance_;
  SCRIPT_TABDEF tabs{};
  tabs.iScale = 4;  // the stops are in device units already
  if (stops.empty()) {
    // A single stop is taken by Uniscribe as a distance to repeat, so one number serves for any
    // count of tabs.
    tabs.cTabStops = 1;
    tabs.pTabStops = &distance;
  } else {
    tabs.cTabStops = static_cast<int>(stops.size());
    tabs.pTabStops = stops.data();
  }
  // Looked up in a statement of its own because the next one moves units away.
  const bool has_tab = std::find(units.begin(), units.end(), u'\t') != units.end();
  return std::make_unique<UniscribeText>(dc_, std::move(units), has_tab ? &tabs : nullptr,
                                         request.preedit_at, request.preedit.size(),
                                         std::move(marks));
}

std::vector<Boundary> Win32Platform::Boundaries(BoundaryKind kind, std::u16string_view text) const {
  switch (kind) {
    case BoundaryKind::kGrapheme:
      return textview::GraphemeBoundaries(text);
    case BoundaryKind::kWord:
      return textview::WordBoundaries(text);
    case BoundaryKind::kSentence:
      break;
  }
  // Sentences are not split: the text is one stretch, so 5 units give boundaries at 0 and 5, and
  // an empty text gives only the one at 0.
  std::vector<Boundary> whole = {{0, true}};
  if (!text.empty()) whole.push_back({text.size(), false});
  return whole;
}

void Win32Surface::Draw(const ShapedText& text, double x, double y, std::size_t from,
                        std::size_t to, std::optional<Clip> clip) {
  // The cast is unchecked, so text must come from Win32Platform::Shape.
  const auto& shaped = static_cast<const UniscribeText&>(text);
  if (shaped.Analysis() == nullptr) return;
  const int left = static_cast<int>(std::lround(x));
  const int top = static_cast<int>(std::lround(y));
  // Without a clip the sides are wide open, yet far enough from the limits of LONG. The height
  // runs from a line above to a line below, so that tall glyphs are not cut: with top 100 and a
  // line height of 16, from 84 to 132.
  RECT bounds{-0x3FFFFFFF, top - line_height_, 0x3FFFFFFF, top + 2 * line_height_};
  if (clip) {
    bounds.left = static_cast<int>(std::lround(clip->left));
    bounds.right = static_cast<int>(std::lround(clip->left + clip->width));
  }
  // An empty or reversed range becomes 0 to 0, which selects nothing.
  const int selected_from = from < to ? static_cast<int>(from) : 0;
  const int selected_to = from < to ? static_cast<int>(to) : 0;
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, GetSysColor(COLOR_WINDOWTEXT));
  ScriptStringOut(shaped.Analysis(), left, top, ETO_CLIPPED, &bounds, selected_from, selected_to,
                  FALSE);
  // Marks in a quieter colour, but where they are selected.
  SetTextColor(dc_, GetSysColor(COLOR_GRAYTEXT));
  for (const std::size_t mark : shaped.Marks()) {
    if (mark >= from && mark < to) continue;
    const auto [mark_left, mark_right] = RangeX(shaped, mark, mark + 1);
    RECT cell{std::max<LONG>(bounds.left, left + mark_left), bounds.top,
              std::min<LONG>(bounds.right, left + mark_right), bounds.bottom};
    if (cell.left < cell.right) {
      // The whole string is drawn again, clipped to the mark's cell, so the mark keeps the shape
      // and place it has among its neighbours.
      ScriptStringOut(shaped.Analysis(), left, top, ETO_CLIPPED, &cell, 0, 0, FALSE);
    }
  }
  // What an input method composes, underlined.
  if (shaped.PreeditLength() > 0) {
    const auto [under_left, under_right] =
        RangeX(shaped, shaped.PreeditAt(), shaped.PreeditAt() + shaped.PreeditLength());
    // One pixel high, on the line's last row: with top 100 and a line height of 16, from 115 to
    // 116.
    RECT line{left + under_left, top + line_height_ - 1, left + under_right, top + line_height_};
    ::FillRect(dc_, &line, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

void Win32Surface::FillRect(double left, double top, double width, double height, Fill fill) {
  // The far edges are rounded from the sums, not from the width and height, so rectangles that
  // touch still meet: left 10.4 and width 5.3 give 10 to 16, and a neighbour starting at 15.7
  // starts at 16.
  RECT rect{static_cast<LONG>(std::lround(left)), static_cast<LONG>(std::lround(top)),
            static_cast<LONG>(std::lround(left + width)),
            static_cast<LONG>(std::lround(top + height))};
  ::FillRect(dc_, &rect,
             GetSysColorBrush(fill == Fill::kCaret ? COLOR_WINDOWTEXT : COLOR_HIGHLIGHT));
}

}  // namespace corvuna::windows
