// What the text view asks of the system it runs on, and nothing more: its
// text engine lays out and draws a slice of a line, measures a character
// and finds where graphemes, words and sentences meet. Each front end has
// one platform (textbox/QtPlatform on Qt, windows/textbox on Win32); all
// the rest of the view is the same on every system. Lengths are in pixels
// of the box's font, positions in the UTF-16 units of the text given.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "textview/Units.h"

namespace corvuna::textview {

// A slice of display text (DisplayText.h) to lay out on one line: no wrap,
// a left-to-right paragraph, no kerning and no ligatures.
struct ShapeRequest {
  std::u16string_view display;
  // Where each of its tabs ends, in 1/64 pixel from the slice's start: the
  // stops the whole line would give them.
  std::span<const Width> tab_ends = {};
  // The units that are marks standing for invisible characters, drawn in
  // the marks' quieter colour.
  std::span<const std::size_t> marks = {};
  // What an input method composes, shown at preedit_at, underlined; not
  // part of display.
  std::u16string_view preedit = {};
  std::size_t preedit_at = 0;
};

// A slice laid out.
class ShapedText {
 public:
  virtual ~ShapedText() = default;
  // The sum of its advances.
  virtual double Advance() const = 0;
  // How far its drawing reaches: a last glyph that overhangs its advance
  // (an "f") adds its overhang.
  virtual double NaturalWidth() const = 0;
  // The x of the edge before unit index (the caret's x there), counting the
  // preedit's units after preedit_at.
  virtual double XOf(std::size_t index) const = 0;
  // The unit nearest x, between characters.
  virtual std::size_t IndexAt(double x) const = 0;
};

// Where the view draws, for one paint; its colours are the box's.
class Surface {
 public:
  virtual ~Surface() = default;
  // Draws text with its left edge at x and its top at y, units [from, to)
  // of it highlighted as selected; where clip is given, only across it
  // (down, the line and a line above and below it: marks and tails reach
  // past the line).
  struct Clip {
    double left;
    double width;
  };
  virtual void Draw(const ShapedText& text, double x, double y, std::size_t from, std::size_t to,
                    std::optional<Clip> clip) = 0;
  // Fills a rectangle in the selection's colour, or the caret's.
  enum class Fill { kSelection, kCaret };
  virtual void FillRect(double left, double top, double width, double height, Fill fill) = 0;
};

// Where steps through a text stop.
enum class BoundaryKind { kGrapheme, kWord, kSentence };
struct Boundary {
  std::size_t at;
  bool starts_item;  // a word or a sentence starts there (not spaces)
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The height of a line of the font, in whole pixels.
  virtual double LineHeight() const = 0;
  // The advance of a character drawn alone (a mark for what draws nothing
  // is given as the mark).
  virtual double AdvanceOf(char32_t c) const = 0;
  virtual std::unique_ptr<ShapedText> Shape(const ShapeRequest& request) const = 0;
  // The boundaries of kind in text, in order, its start and end among them.
  virtual std::vector<Boundary> Boundaries(BoundaryKind kind, std::u16string_view text) const = 0;
};

}  // namespace corvuna::textview
