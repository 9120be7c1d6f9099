// Where each move of the caret takes it: a grapheme or a word either way,
// the line's or the text's ends, a line or a page up or down. Up and Down
// keep to the x the caret had when the first of them was pressed.
#pragma once

#include <cstdint>

#include "text/TextDocument.h"
#include "textview/TextCommand.h"

namespace corvuna::textview {

class Boundaries;
class LineLayouts;

class CaretMoves {
 public:
  using Position = text::Position;

  CaretMoves(const text::TextDocument& document, const Boundaries& boundaries,
             const LineLayouts& layouts)
      : document_(document), boundaries_(boundaries), layouts_(layouts) {}

  // Where move (a command that IsMove) takes the caret; a page is page_lines.
  Position Target(TextCommand move, bool extend, int page_lines);
  // The caret moved otherwise: Up and Down start from where it now is.
  void ForgetColumn() { column_ = -1; }

 private:
  Position LineAway(std::int64_t lines);

  const text::TextDocument& document_;
  const Boundaries& boundaries_;
  const LineLayouts& layouts_;
  double column_ = -1;  // the x that Up and Down keep to
};

}  // namespace corvuna::textview
