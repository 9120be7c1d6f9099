// Where the lines of a text start. A line ends with its line break: CR LF,
// LF or CR, kept as they came. Each start belongs to the unit just before
// it, a LF or a CR that no LF follows, so an edit only touches the starts
// that belong to the units it wrote and to the one unit before them.
#pragma once

#include <cstddef>

#include "text/Partitioning.h"
#include "text/PieceTable.h"

namespace corvuna::text {

class LineIndex {
 public:
  std::size_t Count() const { return starts_.Partitions(); }
  Position LineStart(std::size_t line) const { return starts_.StartOf(line); }
  // Where the next line starts, or the text's end for the last line.
  Position NextLineStart(std::size_t line) const { return starts_.StartOf(line + 1); }
  std::size_t LineOf(Position position) const { return starts_.PartitionOf(position); }

  // Indexes the whole of text.
  void Reset(const PieceTable& text);
  // text now holds length units more, written at position.
  void Inserted(const PieceTable& text, Position position, Position length);
  // text now holds length units fewer, erased at position.
  void Erased(const PieceTable& text, Position position, Position length);

 private:
  // Adds the starts that the units of text at [from, to) own.
  void AddStartsOwnedBy(const PieceTable& text, Position from, Position to);

  Partitioning starts_;
};

// The first CR or LF in [begin, end), or end.
const char16_t* FindLineBreak(const char16_t* begin, const char16_t* end);
const unsigned char* FindLineBreak(const unsigned char* begin, const unsigned char* end);

}  // namespace corvuna::text
